// Saving the same invoice twice keeps both files: the shell never replaces an existing file,
// and a suggested name is reduced to a plain file name inside the download folder.
const save = document.getElementById("save-json");

save.click();
const first = await driver.download();
await new Promise((resolve) => setTimeout(resolve, 0));
save.click();
const second = await driver.download();
if (first.name !== "faktura-2026-001.json") fail("first download named " + first.name);
if (second.name !== "faktura-2026-001 (1).json") fail("second download named " + second.name);
const firstText = new TextDecoder().decode(await driver.readFile(first.path));
const secondText = new TextDecoder().decode(await driver.readFile(second.path));
if (!firstText.includes('"invoiceNumber": "2026-001"') || firstText !== secondText) {
  fail("the two saved documents differ or are not the invoice");
}

// A name that tries to climb out of the download folder lands inside it, under its last segment.
const number = document.getElementById("invoice-number");
number.value = "../../escape/x";
save.click();
const climbed = await driver.download();
if (climbed.name !== "x.json") fail("a climbing name became " + climbed.name);
if (climbed.path.split("/").slice(0, -1).join("/") !== first.path.split("/").slice(0, -1).join("/")) {
  fail("the download left the download folder: " + climbed.path);
}
return [first.name, second.name, climbed.name];
