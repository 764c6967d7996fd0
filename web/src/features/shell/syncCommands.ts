// The header's two synchronisation commands.
import { API_CONFIG } from '@/lib/baseUrl';
import { useAlertStore } from '@/stores/alertStore';
import { useAuthStore } from '@/stores/authStore';
import { useParameterStore } from '@/stores/parameterStore';
import type { LoadOutcome } from '@/stores/referenceCache';
import { useReferenceStore } from '@/stores/referenceStore';
import { useSysReferenceStore } from '@/stores/sysReferenceStore';

/** Asks the server to reload its system parameters and tells the user how that went. */
export async function syncParameters(): Promise<void> {
  const { showAlert } = useAlertStore.getState();
  try {
    const res = await fetch(`${API_CONFIG.BASE_URL}/admin/refresh-sysparam`, { method: 'POST' });
    if (res.ok) showAlert({ icon: 'success', title: 'Parameter Disinkronkan', text: 'Parameter sistem berhasil diperbarui!' });
    else showAlert({ icon: 'error', title: 'Gagal Sync Parameter', text: `Status server: ${res.status}` });
  } catch {
    showAlert({ icon: 'error', title: 'Gagal Sync Parameter', text: 'Koneksi ke server backend gagal.' });
  }
}

/** The three forced loads at once; the first failure's outcome, else success. */
export async function reloadAllReferences(token: string | undefined): Promise<LoadOutcome> {
  const outcomes = await Promise.all([
    useReferenceStore.getState().loadReferences(token, true),
    useSysReferenceStore.getState().loadReferences(token, true),
    useParameterStore.getState().loadParameters(token, true),
  ]);
  return outcomes.find((o) => !o.ok) ?? { ok: true };
}

/** After the user's confirmation, reloads every reference list and the parameters. */
export function reloadReferences(): void {
  const { showAlert } = useAlertStore.getState();
  showAlert({
    icon: 'question',
    title: 'Muat Ulang Referensi?',
    text: 'Semua data referensi bank akan dimuat ulang dari core database.',
    showCancelButton: true,
    confirmButtonText: 'Ya, Muat Ulang',
    onResult: async ({ isConfirmed }) => {
      if (!isConfirmed) return;
      const outcome = await reloadAllReferences(useAuthStore.getState().user?.token);
      if (outcome.ok) {
        useAlertStore.getState().showAlert({ icon: 'success', title: 'Referensi Berhasil Dimuat', text: 'Seluruh data referensi aktif telah diperbarui!' });
      } else {
        useAlertStore.getState().showAlert({
          icon: 'error',
          title: 'Gagal Memuat Referensi',
          text: outcome.message || 'Terjadi kendala saat memuat referensi.',
        });
      }
    },
  });
}
