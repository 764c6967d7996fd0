// The LSF endpoints; deletes are POSTs with the id in the query, uploads a multipart form.
import { eventCall, eventUrl } from '../eventApi';

const q = (id: string) => ({ id });

export const lsfApi = {
  getConfig: () => eventCall<Record<string, string> | null>('lsf', 'config', { failure: 'Gagal mengambil konfigurasi LSF' }),
  getList: async <T,>(kind: string) => (await eventCall<T[] | null>('lsf', 'list', { query: { kode_laporan: kind }, failure: 'Gagal mengambil daftar laporan LSF' })) ?? [],
  getDetail: <T,>(id: string) => eventCall<T>('lsf', 'detail', { query: q(id), failure: 'Gagal memuat detail laporan' }),
  save: <T,>(body: unknown) => eventCall<T>('lsf', 'save', { body, failure: 'Gagal menyimpan laporan LSF' }),
  delete: (id: string) => eventCall('lsf', 'delete', { method: 'POST', query: q(id), failure: 'Gagal menghapus laporan' }),
  uploadDoc: (laporanId: string, form: string, file: File) => {
    const data = new FormData();
    data.append('laporan_id', laporanId);
    data.append('kode_form', form);
    data.append('file', file);
    return eventCall('lsf', 'upload-doc', { form: data, failure: 'Gagal mengunggah berkas' });
  },
  deleteDoc: (id: string) => eventCall('lsf', 'delete-doc', { method: 'POST', query: q(id), failure: 'Gagal menghapus dokumen' }),
  generateTxt: async <T,>(id: string) => (await eventCall<T[] | null>('lsf', 'generate-txt', { query: q(id), failure: 'Gagal membuat preview VOZAV TXT' })) ?? [],
  zipUrl: (id: string) => eventUrl('lsf', 'download-zip', q(id)),
};
