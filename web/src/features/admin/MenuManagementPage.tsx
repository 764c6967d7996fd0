import { useMemo, useState } from 'react';
import { CheckCircle2, FolderTree, GitBranch, Layers, Pencil, Plus, Trash2 } from 'lucide-react';
import { SelectPicker } from '@/components/SelectPicker';
import { useAlertStore } from '@/stores/alertStore';
import { failureText, loadMenus, sendAdminWrite, type MenuItem } from './adminApi';
import { matchesSearch } from './listing';
import { EditDialog, FieldLabel, ListCard, PageHeader, primaryButton, RefreshButton, StatCard, tableCell, textInputClass, useConfirmDelete, useListLoad, useListView, useRecordSave } from './AdminParts';

const PAGE_SIZES = [10, 20, 50, 100];
const MENU_COLUMNS = ['#', 'Menu ID', 'Nama Menu', 'Hierarki Induk', 'URL Path', 'Icon', 'Urutan', 'Status', 'Aksi'];
// The list's data columns as the tab export writes them.
const MENU_SHEET_COLUMNS = [
  { key: 'menu_id', label: 'Menu ID' },
  { key: 'menu_name', label: 'Nama Menu' },
  { key: 'parent', label: 'Hierarki Induk' },
  { key: 'path', label: 'URL Path' },
  { key: 'icon', label: 'Icon' },
  { key: 'order_num', label: 'Urutan' },
  { key: 'status', label: 'Status' },
];
const isRoot = (m: MenuItem) => !m.parent_id;
const isOn = (m: MenuItem) => Number(m.aktif) === 1;
const menuPath = (id: string) => `/menus/${encodeURIComponent(id)}`;

interface MenuForm {
  menu_id: string;
  menu_name: string;
  path: string;
  icon: string;
  parent_id: string;
  order_num: string;
  aktif: boolean;
}

/** The body of a save: texts trimmed, the top level as a null parent, a non-number order as 0. */
export function menuBody(form: MenuForm) {
  const order = Number.parseInt(form.order_num, 10);
  return {
    menu_id: form.menu_id.trim(),
    menu_name: form.menu_name.trim(),
    path: form.path.trim(),
    icon: form.icon.trim(),
    parent_id: form.parent_id === '' ? null : form.parent_id,
    order_num: Number.isFinite(order) ? Math.max(0, order) : 0,
    aktif: form.aktif ? 1 : 0,
  };
}

function TextField({ label, hint, value, placeholder, readOnly, onChange }: { label: string; hint?: string; value: string; placeholder?: string; readOnly?: boolean; onChange: (v: string) => void }) {
  return (
    <label className="flex flex-col gap-1">
      <FieldLabel>
        {label}
        {hint && <span className="ml-1 font-normal text-slate-400">{hint}</span>}
      </FieldLabel>
      <input value={value} placeholder={placeholder} readOnly={readOnly} disabled={readOnly} onChange={(e) => onChange(e.target.value)} className={textInputClass} />
    </label>
  );
}

function MenuDialog({ initial, isNew, menus, onClose, onSaved }: { initial: MenuForm; isNew: boolean; menus: MenuItem[]; onClose: () => void; onSaved: () => void }) {
  const [form, setForm] = useState(initial);
  const { saving, save: send } = useRecordSave('Gagal Menyimpan', 'Gagal menyimpan menu', onSaved);
  const set = <K extends keyof MenuForm>(key: K, value: MenuForm[K]) => setForm((f) => ({ ...f, [key]: value }));
  const parents = menus.filter((m) => isRoot(m) && m.menu_id !== initial.menu_id);

  const save = () =>
    send({
      invalid: !form.menu_id.trim() || !form.menu_name.trim() ? 'Menu ID dan Nama Menu wajib diisi.' : null,
      ...(isNew ? { method: 'POST', path: '/menus' } : { method: 'PUT', path: menuPath(initial.menu_id) }),
      body: menuBody(form),
      failText: 'Gagal menyimpan menu',
      savedText: isNew ? 'Menu baru berhasil disimpan.' : 'Menu berhasil diperbarui.',
    });

  return (
    <EditDialog
      size="lg"
      icon={<Layers size={18} />}
      title={isNew ? 'Tambah Menu Baru' : 'Edit Parameter Menu'}
      subtitle="Konfigurasi rute dan posisi menu navigasi"
      saving={saving}
      saveText="Simpan Menu"
      onClose={onClose}
      onSave={save}
    >
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
        <TextField label="Menu ID" value={form.menu_id} placeholder="Contoh: 3-9, 99-4, atau 10" readOnly={!isNew} onChange={(v) => set('menu_id', v)} />
        <TextField label="Nama Menu" value={form.menu_name} placeholder="Contoh: Proses SLIK Tahap 2" onChange={(v) => set('menu_name', v)} />
        <TextField label="URL Path" value={form.path} placeholder="/app/slik/proses2 (Kosong jika Header)" onChange={(v) => set('path', v)} />
        <TextField label="Icon" hint="(Contoh: Cpu, Users, Box, Database)" value={form.icon} placeholder="Cpu" onChange={(v) => set('icon', v)} />
        <SelectPicker
          label="Induk Menu"
          size="md"
          value={form.parent_id}
          placeholder="-- Root Utama --"
          searchPlaceholder="Cari induk menu..."
          options={[{ value: '', label: '-- Root Utama --' }, ...parents.map((m) => ({ value: m.menu_id, label: `${m.menu_id} - ${m.menu_name}` }))]}
          onValueChange={(v) => set('parent_id', v)}
        />
        <label className="flex flex-col gap-1">
          <FieldLabel>Urutan Tampil</FieldLabel>
          <input type="number" min={0} step={1} value={form.order_num} onChange={(e) => set('order_num', e.target.value)} className={textInputClass} />
        </label>
        <div className="flex flex-col gap-1 md:col-span-2">
          <FieldLabel>Status Menu</FieldLabel>
          <button
            type="button"
            role="switch"
            aria-checked={form.aktif}
            onClick={() => set('aktif', !form.aktif)}
            className="flex items-center gap-3 text-sm text-slate-700 dark:text-slate-200"
          >
            <span className={`relative h-6 w-11 rounded-full transition ${form.aktif ? 'bg-blue-600' : 'bg-slate-300 dark:bg-slate-600'}`}>
              <span className={`absolute top-0.5 h-5 w-5 rounded-full bg-white shadow transition-all ${form.aktif ? 'left-[22px]' : 'left-0.5'}`} />
            </span>
            {form.aktif ? 'Aktif (Ditampilkan pada navigasi)' : 'Nonaktif (Disembunyikan)'}
          </button>
        </div>
      </div>
    </EditDialog>
  );
}

const MENU_FILTERS = ['category', 'status'] as const;

function keepMenu(m: MenuItem, search: string, { category, status }: Readonly<Record<(typeof MENU_FILTERS)[number], string>>): boolean {
  if (!matchesSearch(search, [m.menu_id, m.menu_name, m.path, m.icon])) return false;
  if (category === 'root' && !isRoot(m)) return false;
  if (category === 'sub' && isRoot(m)) return false;
  if (status === '1' && !isOn(m)) return false;
  return !(status === '0' && Number(m.aktif) !== 0);
}

export function MenuManagementPage() {
  const showAlert = useAlertStore((s) => s.showAlert);
  const confirmDelete = useConfirmDelete();
  const [menus, setMenus] = useState<MenuItem[]>([]);
  const [dialog, setDialog] = useState<{ form: MenuForm; isNew: boolean } | null>(null);
  const load = useListLoad(async () => setMenus(await loadMenus()), 'Terjadi kesalahan saat mengambil daftar menu dari database.');
  const names = useMemo(() => new Map(menus.map((m) => [m.menu_id, m.menu_name])), [menus]);
  const list = useListView(menus, MENU_FILTERS, keepMenu);
  const rootCount = menus.filter(isRoot).length;
  const parentName = (m: MenuItem) => names.get(m.parent_id!) ?? m.parent_id;

  const openNew = () =>
    setDialog({
      isNew: true,
      form: { menu_id: '', menu_name: '', path: '', icon: '', parent_id: '', order_num: String(menus.length + 1), aktif: true },
    });
  const openEdit = (m: MenuItem) =>
    setDialog({
      isNew: false,
      form: {
        menu_id: m.menu_id,
        menu_name: m.menu_name,
        path: m.path ?? '',
        icon: m.icon ?? '',
        parent_id: m.parent_id ?? '',
        order_num: String(m.order_num ?? 0),
        aktif: isOn(m),
      },
    });

  const remove = (m: MenuItem) =>
    confirmDelete(
      `Anda yakin ingin menghapus menu '${m.menu_name}' (${m.menu_id})? Hak akses terkait juga akan ikut dihapus.`,
      menuPath(m.menu_id),
      'Gagal menghapus menu',
      'Menu berhasil dihapus.',
      () => void load.reload(),
    );

  const toggle = async (m: MenuItem) => {
    try {
      await sendAdminWrite(
        'PUT',
        menuPath(m.menu_id),
        { menu_id: m.menu_id, menu_name: m.menu_name, path: m.path, icon: m.icon, parent_id: m.parent_id, order_num: m.order_num, aktif: isOn(m) ? 0 : 1 },
        'Gagal memperbarui status aktif',
      );
      void load.reload();
    } catch (err) {
      showAlert({ icon: 'error', title: 'Kesalahan', text: failureText(err, 'Gagal memperbarui status aktif') });
    }
  };

  return (
    <div className="mx-auto flex max-w-7xl flex-col gap-5 p-6">
      <PageHeader icon={<Layers size={20} />} title="Manajemen Menu Dinamis" subtitle="Kelola struktur hierarki menu navigasi, endpoint URL, icon, dan status aktif.">
        <RefreshButton title="Muat ulang menu" loading={load.loading} onClick={() => void load.reload()} />
        <button type="button" className={primaryButton} onClick={openNew}>
          <Plus size={15} />
          Tambah Menu
        </button>
      </PageHeader>

      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <StatCard label="Total Menu" value={menus.length} icon={<Layers size={18} />} />
        <StatCard label="Menu Induk (Root)" value={rootCount} icon={<FolderTree size={18} />} />
        <StatCard label="Submenu" value={menus.length - rootCount} icon={<GitBranch size={18} />} />
        <StatCard label="Status Aktif" value={menus.filter(isOn).length} icon={<CheckCircle2 size={18} />} />
      </div>

      <ListCard
        list={list}
        sheet={{
          columns: MENU_SHEET_COLUMNS,
          row: (m) => ({
            menu_id: m.menu_id,
            menu_name: m.menu_name,
            parent: isRoot(m) ? 'Root Utama' : parentName(m),
            path: m.path || 'Header / Group',
            icon: m.icon || '-',
            order_num: m.order_num,
            status: isOn(m) ? 'Aktif' : 'Nonaktif',
          }),
        }}
        searchPlaceholder="Cari menu berdasarkan ID, nama menu, path, atau icon..."
        pickerClass="w-52"
        filters={[
          {
            key: 'category',
            placeholder: 'Semua Kategori',
            options: [
              { value: '', label: 'Semua Kategori' },
              { value: 'root', label: 'Hanya Menu Induk' },
              { value: 'sub', label: 'Hanya Submenu' },
            ],
          },
          {
            key: 'status',
            placeholder: 'Semua Status',
            options: [
              { value: '', label: 'Semua Status' },
              { value: '1', label: 'Status: Aktif' },
              { value: '0', label: 'Status: Nonaktif' },
            ],
          },
        ]}
        load={load}
        loadingText="Memuat konfigurasi menu..."
        emptyTitle="Tidak ada menu yang ditemukan"
        headers={MENU_COLUMNS}
        noun="menu"
        sizes={PAGE_SIZES}
        rowKey={(m) => m.menu_id}
        cells={(m) => (
          <>
            <td className={`${tableCell} font-mono text-xs`}>{m.menu_id}</td>
            <td className={`${tableCell} font-medium text-slate-900 dark:text-white`}>{m.menu_name}</td>
            <td className={tableCell}>
              {isRoot(m) ? (
                <span className="rounded-full bg-sky-50 px-2 py-0.5 text-xs font-medium text-sky-700 dark:bg-sky-500/10 dark:text-sky-300">Root Utama</span>
              ) : (
                parentName(m)
              )}
            </td>
            <td className={`${tableCell} font-mono text-xs`}>{m.path || <span className="italic text-slate-400">Header / Group</span>}</td>
            <td className={tableCell}>{m.icon || '-'}</td>
            <td className={tableCell}>{m.order_num}</td>
            <td className={tableCell}>
              <button
                type="button"
                title="Klik untuk ubah status aktif/nonaktif"
                onClick={() => void toggle(m)}
                className={`rounded-full px-2.5 py-0.5 text-xs font-semibold transition ${
                  isOn(m)
                    ? 'bg-emerald-50 text-emerald-700 hover:bg-emerald-100 dark:bg-emerald-500/10 dark:text-emerald-300'
                    : 'bg-slate-100 text-slate-500 hover:bg-slate-200 dark:bg-slate-800 dark:text-slate-400'
                }`}
              >
                {isOn(m) ? 'Aktif' : 'Nonaktif'}
              </button>
            </td>
            <td className={tableCell}>
              <div className="flex items-center gap-1">
                <button type="button" title="Edit Menu" aria-label="Edit Menu" onClick={() => openEdit(m)} className="rounded-lg p-1.5 text-slate-500 hover:bg-blue-50 hover:text-blue-600 dark:hover:bg-blue-500/10">
                  <Pencil size={15} />
                </button>
                <button type="button" title="Hapus Menu" aria-label="Hapus Menu" onClick={() => remove(m)} className="rounded-lg p-1.5 text-slate-500 hover:bg-red-50 hover:text-red-600 dark:hover:bg-red-500/10">
                  <Trash2 size={15} />
                </button>
              </div>
            </td>
          </>
        )}
      />

      {dialog && (
        <MenuDialog
          initial={dialog.form}
          isNew={dialog.isNew}
          menus={menus}
          onClose={() => setDialog(null)}
          onSaved={() => {
            setDialog(null);
            void load.reload();
          }}
        />
      )}
    </div>
  );
}
