import { getMimeFromFilename, parseAcceptPattern, dispositionFilename } from '@/lib/fileTypes';

test.each<[string | undefined, string, string]>([
  ['.xlsx,.xls', 'Berkas (*.xlsx, *.xls)', '*.xlsx;*.xls'],
  [undefined, 'Semua Berkas (*.*)', '*.*'],
  ['', 'Semua Berkas (*.*)', '*.*'],
  ['*/*', 'Semua Berkas (*.*)', '*.*'],
  ['application/vnd.ms-excel, .XLSX', 'Berkas (*.xls, *.xlsx)', '*.xls;*.xlsx'],
  ['text/csv,text/plain', 'Berkas (*.csv, *.txt, *.log)', '*.csv;*.txt;*.log'],
  ['image/*', 'Berkas (*.jpg, *.jpeg, *.png, *.gif, *.webp)', '*.jpg;*.jpeg;*.png;*.gif;*.webp'],
  ['pdf', 'Berkas (*.pdf)', '*.pdf'],
  ['.pdf,video/mp4', 'Semua Berkas (*.*)', '*.*'],
])('accept %s', (accept, name, pattern) => {
  expect(parseAcceptPattern(accept)).toEqual({ name, pattern });
});

test.each([
  ['Laporan.PDF', 'application/pdf'],
  ['a.xlsx', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet'],
  ['a.xls', 'application/vnd.ms-excel'],
  ['a.csv', 'text/csv'],
  ['a.log', 'text/plain'],
  ['a.etlerr', 'text/plain'],
  ['a.json', 'application/json'],
  ['a.JPEG', 'image/jpeg'],
  ['a.png', 'image/png'],
  ['a.zip', 'application/octet-stream'],
])('%s is %s', (name, mime) => {
  expect(getMimeFromFilename(name)).toBe(mime);
});

test.each([
  ['attachment; filename="laporan%20bulanan.xlsx"', 'laporan bulanan.xlsx'],
  ['attachment; filename=data.zip; size=3', 'data.zip'],
  ['inline', null],
  [null, null],
])('Content-Disposition %s', (header, name) => {
  expect(dispositionFilename(header)).toBe(name);
});
