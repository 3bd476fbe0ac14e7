// The spreadsheet route of the page: dbf2sheet (a table of the folder as an
// .xlsx workbook or a CSV file) and sheet2dbf (a sheet of the folder back
// into a table, with the change report against an ORIGINAL), compiled into
// web_sheet.wasm. This module and the wasm are fetched only when the user
// first asks for either: the page's first load does not carry them.
//
// Their reports go to the terminal and the live log as the tools write
// them; the file made is a new file of the folder, which exists only here
// until downloaded.

let module = null;

// The compiled tools: web_sheet.js (its factory createSheet) loaded once.
function sheetModule() {
  module = module || new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'web_sheet.js';
    script.onload = () => resolve(self.createSheet());
    script.onerror = () => reject(new Error('web_sheet.js cannot be loaded'));
    document.head.appendChild(script);
  });
  return module;
}

// The name of the sheet that dbf2sheet writes for `table`: its name with
// the ending `ending` in place of its own.
function sheetName(table, ending) {
  const dot = table.lastIndexOf('.');
  return (dot > 0 ? table.slice(0, dot) : table) + ending;
}

// The answer of the module: [status, report, file bytes or null].
function answer(tools, at, page) {
  const words = tools.HEAPU32.slice(at >> 2, (at >> 2) + 5);
  const [status, reportAt, reportSize, fileAt, fileSize] = words;
  const report = page.fromUtf8.decode(tools.HEAPU8.slice(reportAt, reportAt + reportSize));
  return [status, report, fileSize > 0 ? tools.HEAPU8.slice(fileAt, fileAt + fileSize) : null];
}

// Runs `action` ('xlsx', 'csv' or 'import') on the files chosen in the
// page, as `page` (app.js) gives it its folder and terminal.
export async function run(action, page) {
  const {$} = page;
  const importing = action === 'import';
  const input = importing ? $('sheet-file').value : $('check-file').value;
  const bytes = input ? page.folder.bytes(input) : null;
  if (!bytes) return;
  const name = page.shownName(input);
  const originalBinary = importing ? $('check-original').value : '';
  const original = originalBinary ? page.folder.bytes(originalBinary) : null;
  const originalName = original ? page.shownName(originalBinary) : null;
  const mark = importing ? Number($('sheet-mark').value) : 0;
  const outName = importing ? $('sheet-out').value || 'imported.dbf'
                            : sheetName(name, action === 'xlsx' ? '.xlsx' : '.csv');
  const tool = importing ? 'sheet2dbf' : 'dbf2sheet';
  const options = (originalName ? ['--against', originalName] : [])
    .concat(mark === 1 ? ['--decimal-point'] : mark === 2 ? ['--decimal-comma'] : []);
  const command = [tool, ...options, name, outName].join(' ');
  page.show(page.dim('$ ' + command) + '\r\n');
  page.setStatus(tool + ': working…');
  let status;
  let report;
  if (outName.includes('/')) {
    status = 2;
    report = tool + ': ' + outName + ' cannot be made: the folder holds no folders\n';
  } else {
    const tools = await sheetModule();
    const data = tools._malloc(bytes.length + 1);
    tools.HEAPU8.set(bytes, data);
    const nameAt = page.cString(tools, page.utf8.encode(name));
    const outAt = page.cString(tools, page.utf8.encode(outName));
    const pointers = [data, nameAt, outAt];
    let at;
    if (importing) {
      let originalAt = 0;
      let originalNameAt = 0;
      if (original) {
        originalAt = tools._malloc(original.length + 1);
        tools.HEAPU8.set(original, originalAt);
        originalNameAt = page.cString(tools, page.utf8.encode(originalName));
        pointers.push(originalAt, originalNameAt);
      }
      at = tools._sheet_import(data, bytes.length, nameAt, outAt, mark, originalAt,
                               original ? original.length : 0, originalNameAt);
    } else {
      at = tools._sheet_export(data, bytes.length, nameAt, action === 'xlsx' ? 1 : 0, outAt);
    }
    let made;
    [status, report, made] = answer(tools, at, page);
    for (const pointer of pointers) tools._free(pointer);
    // A whole new file in place of any file of that name: it exists only
    // here until downloaded.
    if (made && !(await page.putFile(page.utf8.encode(outName), made, false))) {
      status = 2;
      report += tool + ': ' + outName + ' was kept as it was: nothing was written\n';
    }
    page.showFolder();
  }
  const end = '[' + tool + ' ended, exit code ' + status + ']';
  page.show(report.replace(/\n/g, '\r\n'));
  page.show(page.dim(end) + '\r\n\r\n');
  page.log.say(report + end + '\n');
  page.setStatus(tool + ' ended, exit code ' + status);
  page.state.sheet = {command, status, report, out: outName};
}
