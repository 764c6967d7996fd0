import { formDataToJson, desktopDownloadName } from '@/lib/desktopBridge';
import { downloadBlob, saveBlobViaDesktop } from '@/lib/fileSave';
import { downloadNameFor } from '@/lib/downloadLinks';
import { fileFromBase64 } from '@/lib/fileTypes';

afterEach(() => {
  delete window.rovaltApp;
  vi.useRealTimers();
});

test('an upload with two files and a field becomes JSON with the last file only', async () => {
  const form = new FormData();
  form.append('file', new File(['first'], 'a.xlsx'));
  form.append('file', fileFromBase64('b.xlsx', btoa('second')));
  form.append('prefixTable', 'lapbul_2024');
  expect(await formDataToJson(form)).toEqual({
    filename: 'b.xlsx',
    file_base64: btoa('second'),
    content: btoa('second'),
    prefixTable: 'lapbul_2024',
  });
  const noFile = new FormData();
  noFile.append('x', '1');
  expect(await formDataToJson(noFile)).toBeNull();
});

test('a second desktop save while one runs is dropped', async () => {
  let finish: (p: string) => void = () => {};
  const SaveFile = vi.fn(() => new Promise<string>((r) => (finish = r)));
  window.rovaltApp = { SaveFile };
  const first = saveBlobViaDesktop(new Blob(['x']), 'a.zip');
  expect(await saveBlobViaDesktop(new Blob(['y']), 'b.zip')).toBe(false);
  await vi.waitFor(() => expect(SaveFile).toHaveBeenCalledTimes(1));
  finish('');
  expect(await first).toBe(true);
  expect(SaveFile).toHaveBeenCalledWith('a.zip', btoa('x'));
});

test('downloadBlob saves into Downloads and shows the file; an empty path falls back to the dialog', async () => {
  const ShowInFolder = vi.fn(async () => {});
  const SaveFile = vi.fn(async () => '');
  const SaveToDownloads = vi.fn(async () => '/home/u/Downloads/r.xlsx');
  window.rovaltApp = { SaveToDownloads, SaveFile, ShowInFolder };
  expect(await downloadBlob(new Blob(['data']), 'r.xlsx')).toBe(true);
  expect(SaveToDownloads).toHaveBeenCalledWith('r.xlsx', btoa('data'));
  expect(ShowInFolder).toHaveBeenCalledWith('/home/u/Downloads/r.xlsx');
  expect(SaveFile).not.toHaveBeenCalled();

  SaveToDownloads.mockResolvedValueOnce('');
  const info = vi.spyOn(console, 'info').mockImplementation(() => {});
  expect(await downloadBlob(new Blob(['data']), 'r.xlsx')).toBe(false);
  expect(SaveFile).toHaveBeenCalledTimes(1);
  expect(info).toHaveBeenCalledWith('ℹ️ [downloadBlob] Dialog simpan file dibatalkan oleh pengguna.');
});

test.each<[string, string | null, string]>([
  ['http://h/api/backup/db.zo4vezeve', null, 'db.zo4vezeve'],
  ['http://h/api/slik/export?id=1', 'attachment; filename="SLIK%20Mei.xlsx"', 'SLIK Mei.xlsx'],
])('an opened download %s is named %s', (url, header, name) => {
  expect(downloadNameFor(url, header)).toBe(name);
});

test.each<[string, string | null, string]>([
  ['http://h/api/lapbul/export', null, 'export.xlsx'],
  ['http://h/api/files/download', null, 'download.zip'],
  ['http://h/api/x/download?f=1', 'attachment; filename="r.zip"', 'r.zip'],
])('inside the window %s is saved as %s', (url, header, name) => {
  expect(desktopDownloadName(url, header)).toBe(name);
});
