// Link clicks that would open a new window are handed to the system's default handler.
