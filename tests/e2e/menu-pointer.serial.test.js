// A menu bar built by the page and used with the real pointer and keyboard through the window
// system: a click on an item, its accelerator, and an item of a pop-up menu each reach the page as
// the shell's menu event with the item's id; check items flip.
const { Menu, Submenu, MenuItem, CheckMenuItem, PredefinedMenuItem } = window.__HULL__.menu;
const heard = [];
const unlisten = await window.__HULL__.event.listen('hull://menu', (event) => heard.push(event.payload.id));
const actions = [];

const waitFor = async (what, test) => {
  for (let i = 0; i < 200; ++i) {
    const value = await test();
    if (value) return value;
    await sleep(25);
  }
  throw new Error('timed out waiting for ' + what);
};
const clickItem = async (text) => {
  const point = await waitFor('the menu item ' + text, () => driver.menuItem(text));
  driver.pointerClick(point);
};

const save = await MenuItem.new({ id: 'save', text: 'Save', accelerator: 'CmdOrCtrl+Shift+S', action: (id) => actions.push(id) });
const wrap = await CheckMenuItem.new({ id: 'wrap', text: 'Wrap lines' });
const file = await Submenu.new({ text: '&File', items: [save, await PredefinedMenuItem.new({ item: 'Separator' }), wrap] });
const bar = await Menu.new({ items: [file] });
await bar.setAsWindowMenu();

// The bar sits above the page: the page is now shorter by the bar's height.
const before = heard.length;
await clickItem('File');
await clickItem('Save');
await waitFor('the click on Save', () => heard.length > before);
// Each listener hears the event in a delivery of its own: the item's action may come a moment
// after the page's listener.
await waitFor("the item's own action", () => actions.length > 0);
expect('clicked', heard, ['save']);
expect('the item\'s own action', actions, ['save']);

await clickItem('File');
await clickItem('Wrap lines');
await waitFor('the click on Wrap lines', () => heard.length > 1);
expect('check item flipped', await wrap.isChecked(), true);

// The accelerator, pressed on the keyboard while the pointer rests on the page.
const origin = driver.windowOrigin();
driver.pointerClick({ x: origin.x + 400, y: origin.y + 300 });
await sleep(100);
driver.pressKeys('Control_L', 'Shift_L', 's');
await waitFor('the accelerator', () => heard.length > 2);
expect('accelerator', heard.slice(2), ['save']);

// A disabled item is not chosen: the click lands, nothing is heard; the next click on an enabled
// item is heard, and only it.
await save.setEnabled(false);
await save.setText('Save (off)');
await clickItem('File');
await clickItem('Save (off)');
await sleep(200);
await clickItem('Wrap lines');
await waitFor('the click after the disabled item', () => heard.length > 3);
expect('disabled item not heard', heard.slice(3), ['wrap']);
expect('check item flipped back', await wrap.isChecked(), false);

// A pop-up menu at a point of the page.
const popup = await Menu.new({ items: [{ id: 'cut-row', text: 'Cut row' }, { id: 'copy-row', text: 'Copy row' }] });
await popup.popup(new window.__HULL__.dpi.LogicalPosition(200, 150));
const copy = await waitFor('the pop-up', () => driver.menuItem('Copy row'));
if (Math.abs(copy.y - (origin.y + 150)) > 80) failures.push('pop-up far from where it was asked: ' + JSON.stringify(copy));
driver.pointerClick(copy);
await waitFor('the click in the pop-up', () => heard.length > 4);
expect('pop-up item', heard.slice(4), ['copy-row']);

await unlisten();
if (failures.length) throw new Error(failures.join('\n'));
return heard;
