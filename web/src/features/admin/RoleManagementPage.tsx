import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { ChevronDown, ChevronLeft, ChevronRight, KeyRound, Loader2, Pencil, Plus, Save, ShieldCheck, Trash2 } from 'lucide-react';
import { useTabSheet } from '@/lib/tabSheets';
import { useAlertStore } from '@/stores/alertStore';
import { loadMenus, loadRoleGrants, loadRoles, sendAdminWrite, type MenuItem, type RoleItem } from './adminApi';
import { matchesSearch, pageWindow } from './listing';
import { buildGrantTree, coveragePercent, indexTree, isActive, nodeMatches, toggleGrant, type MenuNode } from './roleTree';
import { cardClass, EditDialog, FieldLabel, primaryButton, RefreshButton, PageHeader, SearchBox, secondaryButton, textInputClass, useConfirmDelete, useRecordSave, useSaving } from './AdminParts';

const ROLES_PER_PAGE = 6;
const ADMIN_ROLE = 1;
// The role list as the tab export writes it.
const ROLE_SHEET_COLUMNS = [
  { key: 'role_id', label: 'ID' },
  { key: 'role_name', label: 'Role' },
  { key: 'keterangan', label: 'Keterangan' },
];

function RoleDialog({ role, onClose, onSaved }: { role: RoleItem | null; onClose: () => void; onSaved: () => void }) {
  const [name, setName] = useState(role?.role_name ?? '');
  const [note, setNote] = useState(role?.keterangan ?? '');
  const { saving, save: send } = useRecordSave('Gagal', 'Gagal menyimpan role', onSaved);

  const save = () =>
    send({
      invalid: name.trim() ? null : 'Nama role wajib diisi.',
      ...(role ? { method: 'PUT', path: `/roles/${role.role_id}` } : { method: 'POST', path: '/roles' }),
      body: { role_name: name.trim(), keterangan: note.trim() },
      failText: 'Gagal menyimpan role',
      savedText: role ? 'Detail role berhasil diperbarui.' : 'Role baru berhasil ditambahkan.',
    });

  return (
    <EditDialog
      size="md"
      icon={<KeyRound size={18} />}
      title={role ? 'Edit Informasi Role' : 'Buat Role Baru'}
      subtitle="Definisi tingkatan kewenangan pengguna"
      saving={saving}
      saveText="Simpan Role"
      onClose={onClose}
      onSave={save}
    >
      <div className="flex flex-col gap-3">
        <label className="flex flex-col gap-1">
          <FieldLabel>Nama Role</FieldLabel>
          <input value={name} placeholder="Contoh: OPERATOR LAPBUL" onChange={(e) => setName(e.target.value)} className={textInputClass} />
        </label>
        <label className="flex flex-col gap-1">
          <FieldLabel>Deskripsi / Keterangan</FieldLabel>
          <textarea
            rows={3}
            value={note}
            placeholder="Contoh: Petugas input laporan bulanan..."
            onChange={(e) => setNote(e.target.value)}
            className={`${textInputClass} h-auto py-2`}
          />
        </label>
      </div>
    </EditDialog>
  );
}

interface TreeProps {
  nodes: MenuNode[];
  checked: ReadonlySet<string>;
  collapsed: ReadonlySet<string>;
  query: string;
  depth: number;
  onToggle: (id: string) => void;
  onExpand: (id: string) => void;
}

function GrantTree({ nodes, checked, collapsed, query, depth, onToggle, onExpand }: TreeProps) {
  return (
    <ul className={depth > 0 ? 'ml-6 border-l border-slate-200 pl-2 dark:border-slate-700' : ''}>
      {nodes.map((n) => {
        const id = n.menu.menu_id;
        const open = !collapsed.has(id);
        const hit = nodeMatches(n.menu, query);
        return (
          <li key={id} className="py-0.5">
            <div
              className={`flex items-center gap-2 rounded-lg px-2 py-1.5 text-sm transition ${
                hit ? 'bg-amber-50 ring-1 ring-amber-300 dark:bg-amber-500/10 dark:ring-amber-500/40' : 'hover:bg-slate-50 dark:hover:bg-slate-800/60'
              }`}
            >
              {n.children.length > 0 ? (
                <button type="button" aria-label={open ? 'Tutup' : 'Buka'} onClick={() => onExpand(id)} className="rounded p-0.5 text-slate-400 hover:text-blue-600">
                  {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
                </button>
              ) : (
                <span className="w-[18px]" />
              )}
              <label className="flex flex-1 cursor-pointer items-center gap-2">
                <input type="checkbox" checked={checked.has(id)} onChange={() => onToggle(id)} className="h-4 w-4 accent-blue-600" />
                <span className="font-medium text-slate-800 dark:text-slate-100">{n.menu.menu_name}</span>
                <span className="rounded bg-slate-100 px-1.5 font-mono text-[10px] text-slate-500 dark:bg-slate-800 dark:text-slate-400">{id}</span>
                {n.menu.path && <span className="truncate font-mono text-[11px] text-slate-400">{n.menu.path}</span>}
                {n.children.length > 0 && <span className="ml-auto text-[11px] text-slate-400">{`${n.children.length} submenu`}</span>}
              </label>
            </div>
            {open && n.children.length > 0 && (
              <GrantTree nodes={n.children} checked={checked} collapsed={collapsed} query={query} depth={depth + 1} onToggle={onToggle} onExpand={onExpand} />
            )}
          </li>
        );
      })}
    </ul>
  );
}

export function RoleManagementPage() {
  const showAlert = useAlertStore((s) => s.showAlert);
  const confirmDelete = useConfirmDelete();
  const [roles, setRoles] = useState<RoleItem[]>([]);
  const [menus, setMenus] = useState<MenuItem[]>([]);
  const [loadingRoles, setLoadingRoles] = useState(true);
  const [loadingMenus, setLoadingMenus] = useState(true);
  const [loadingGrants, setLoadingGrants] = useState(false);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [checked, setChecked] = useState<Set<string>>(new Set());
  const [collapsed, setCollapsed] = useState<Set<string>>(new Set());
  const [roleSearch, setRoleSearch] = useState('');
  const [rolePage, setRolePage] = useState(1);
  const [treeQuery, setTreeQuery] = useState('');
  const { saving, run } = useSaving('Gagal', 'Terjadi kesalahan pada server.');
  const [dialog, setDialog] = useState<{ role: RoleItem | null } | null>(null);
  // Only the first load picks a role by itself; after a delete the user chooses.
  const autoSelect = useRef(true);

  const reloadRoles = useCallback(async () => {
    setLoadingRoles(true);
    try {
      const list = await loadRoles();
      setRoles(list);
      if (autoSelect.current && list.length > 0) setSelectedId((id) => id ?? list[0].role_id);
      autoSelect.current = false;
    } catch {
      // The previous list stays on screen.
    } finally {
      setLoadingRoles(false);
    }
  }, []);

  const reloadMenus = useCallback(async () => {
    setLoadingMenus(true);
    try {
      setMenus((await loadMenus()).filter(isActive));
    } catch {
      // The previous tree stays on screen.
    } finally {
      setLoadingMenus(false);
    }
  }, []);

  const reloadAll = useCallback(() => Promise.all([reloadRoles(), reloadMenus()]), [reloadRoles, reloadMenus]);

  useEffect(() => {
    void reloadAll();
  }, [reloadAll]);

  useEffect(() => {
    if (selectedId === null) return;
    let current = true;
    setLoadingGrants(true);
    loadRoleGrants(selectedId)
      .then((ids) => current && setChecked(new Set(ids)))
      .catch(() => {})
      .finally(() => current && setLoadingGrants(false));
    return () => {
      current = false;
    };
  }, [selectedId]);

  const tree = useMemo(() => buildGrantTree(menus), [menus]);
  const index = useMemo(() => indexTree(tree), [tree]);
  const parentIds = useMemo(() => [...index.values()].filter((n) => n.children.length > 0).map((n) => n.menu.menu_id), [index]);
  const selected = roles.find((r) => r.role_id === selectedId) ?? null;
  const isAdmin = selected?.role_id === ADMIN_ROLE;
  const matching = roles.filter((r) => matchesSearch(roleSearch, [r.role_name, r.keterangan, String(r.role_id)]));
  const rolesView = pageWindow(matching, rolePage, ROLES_PER_PAGE);
  const roleList = useRef<HTMLElement>(null);
  useTabSheet(
    () => ({
      columns: ROLE_SHEET_COLUMNS,
      rows: matching.map((r) => ({ role_id: r.role_id, role_name: r.role_name, keterangan: r.keterangan || 'Tanpa deskripsi.' })),
    }),
    roleList,
  );

  const save = async () => {
    if (!selected) return;
    if (isAdmin) {
      showAlert({ icon: 'info', title: 'Perhatian', text: 'Role Administrator memiliki hak akses penuh ke seluruh menu dan tidak dapat dimodifikasi.' });
      return;
    }
    await run(async () => {
      const ids = [...checked];
      await sendAdminWrite('POST', `/roles/${selected.role_id}/permissions`, { role_id: selected.role_id, menu_ids: ids }, 'Gagal menyimpan perizinan');
      showAlert({ icon: 'success', title: 'Berhasil Menyimpan', text: `Hak akses untuk role '${selected.role_name}' telah diperbarui (${ids.length} menu aktif).` });
    });
  };

  const remove = (role: RoleItem) => {
    if (role.role_id === ADMIN_ROLE) {
      showAlert({ icon: 'warning', title: 'Ditolak', text: 'Role Administrator utama tidak dapat dihapus.' });
      return;
    }
    confirmDelete(
      `Anda yakin ingin menghapus role '${role.role_name}'? Seluruh user dengan role ini akan kehilangan hak aksesnya.`,
      `/roles/${role.role_id}`,
      'Gagal menghapus role',
      'Role berhasil dihapus.',
      () => {
        setSelectedId(null);
        setChecked(new Set());
        void reloadRoles();
      },
    );
  };

  const expand = (id: string) =>
    setCollapsed((c) => {
      const next = new Set(c);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const busy = loadingGrants || loadingMenus;
  const treeActions: ReadonlyArray<readonly [string, () => void]> = [
    ['Pilih Semua', () => setChecked(new Set(menus.map((m) => m.menu_id)))],
    ['Batal Semua', () => setChecked(new Set())],
    ['Buka Semua', () => setCollapsed(new Set())],
    ['Tutup Semua', () => setCollapsed(new Set(parentIds))],
  ];

  return (
    <div className="mx-auto flex max-w-7xl flex-col gap-5 p-6">
      <PageHeader icon={<KeyRound size={20} />} title="Manajemen Hak Akses Role" subtitle="Kelola batasan kewenangan akses menu aplikasi ROVALT per tingkatan jabatan.">
        <RefreshButton title="Muat ulang data role dan menu" loading={loadingRoles || loadingMenus} onClick={() => void reloadAll()} />
        <button type="button" className={primaryButton} onClick={() => setDialog({ role: null })}>
          <Plus size={15} />
          Tambah Role
        </button>
      </PageHeader>

      <div className="grid grid-cols-1 gap-5 lg:grid-cols-[340px_1fr]">
        <section ref={roleList} className={`${cardClass} flex flex-col gap-3 p-4`} aria-label="Daftar Tingkatan Role">
          <div className="flex items-center justify-between">
            <h2 className="text-sm font-semibold text-slate-900 dark:text-white">Daftar Tingkatan Role</h2>
            <span className="rounded-full bg-blue-50 px-2 py-0.5 text-xs font-semibold text-blue-700 dark:bg-blue-500/15 dark:text-blue-300">{`${roles.length} Role`}</span>
          </div>
          <SearchBox
            value={roleSearch}
            placeholder="Cari role atau ID..."
            className="w-full"
            onChange={(v) => {
              setRoleSearch(v);
              setRolePage(1);
            }}
          />
          {loadingRoles && roles.length === 0 ? (
            <div className="py-8 text-center text-sm text-slate-500">Memuat role...</div>
          ) : matching.length === 0 ? (
            <div className="py-8 text-center text-sm text-slate-500">Tidak ada role yang cocok.</div>
          ) : (
            <div className="flex flex-col gap-2">
              {rolesView.rows.map((r) => {
                const active = r.role_id === selectedId;
                return (
                  <div
                    key={r.role_id}
                    role="button"
                    tabIndex={0}
                    aria-pressed={active}
                    onClick={() => setSelectedId(r.role_id)}
                    onKeyDown={(e) => e.key === 'Enter' && setSelectedId(r.role_id)}
                    className={`flex cursor-pointer items-start gap-3 rounded-xl border p-3 transition ${
                      active
                        ? 'border-blue-500 bg-blue-50/70 ring-2 ring-blue-500/20 dark:border-blue-400 dark:bg-blue-500/10'
                        : 'border-slate-200 hover:border-blue-300 hover:bg-slate-50 dark:border-slate-700 dark:hover:bg-slate-800/60'
                    }`}
                  >
                    <div className="flex h-9 w-9 shrink-0 items-center justify-center rounded-lg bg-gradient-to-br from-blue-500 to-sky-400 text-white">
                      {r.role_id === ADMIN_ROLE ? <ShieldCheck size={16} /> : <KeyRound size={16} />}
                    </div>
                    <div className="min-w-0 flex-1">
                      <div className="truncate text-sm font-semibold text-slate-900 dark:text-white">{r.role_name}</div>
                      <div className="text-[11px] text-slate-400">{`ID: ${r.role_id}`}</div>
                      <div className="mt-0.5 line-clamp-2 text-xs text-slate-500 dark:text-slate-400">{r.keterangan || 'Tanpa deskripsi.'}</div>
                    </div>
                    {r.role_id !== ADMIN_ROLE && (
                      <div className="flex gap-1">
                        <button
                          type="button"
                          title="Edit Role"
                          aria-label="Edit Role"
                          onClick={(e) => {
                            e.stopPropagation();
                            setDialog({ role: r });
                          }}
                          className="rounded-lg p-1.5 text-slate-500 hover:bg-blue-100 hover:text-blue-600 dark:hover:bg-blue-500/15"
                        >
                          <Pencil size={14} />
                        </button>
                        <button
                          type="button"
                          title="Hapus Role"
                          aria-label="Hapus Role"
                          onClick={(e) => {
                            e.stopPropagation();
                            remove(r);
                          }}
                          className="rounded-lg p-1.5 text-slate-500 hover:bg-red-50 hover:text-red-600 dark:hover:bg-red-500/10"
                        >
                          <Trash2 size={14} />
                        </button>
                      </div>
                    )}
                  </div>
                );
              })}
              {matching.length > ROLES_PER_PAGE && (
                <div className="flex items-center justify-between pt-1 text-xs text-slate-500 dark:text-slate-400">
                  <button type="button" aria-label="Sebelumnya" disabled={rolesView.page <= 1} onClick={() => setRolePage(rolesView.page - 1)} className="rounded-lg p-1 hover:bg-slate-100 disabled:opacity-40 dark:hover:bg-slate-800">
                    <ChevronLeft size={16} />
                  </button>
                  <span>{`Hal ${rolesView.page} dari ${rolesView.pageCount}`}</span>
                  <button
                    type="button"
                    aria-label="Berikutnya"
                    disabled={rolesView.page >= rolesView.pageCount}
                    onClick={() => setRolePage(rolesView.page + 1)}
                    className="rounded-lg p-1 hover:bg-slate-100 disabled:opacity-40 dark:hover:bg-slate-800"
                  >
                    <ChevronRight size={16} />
                  </button>
                </div>
              )}
            </div>
          )}
        </section>

        <section className={`${cardClass} flex min-h-[420px] flex-col gap-4 p-4`} aria-label="Matriks Perizinan Menu">
          <div>
            <h2 className="text-sm font-semibold text-slate-900 dark:text-white">Matriks Perizinan Menu</h2>
            {selected && <p className="text-xs text-slate-500 dark:text-slate-400">{`Mengonfigurasi: ${selected.role_name} (ID: ${selected.role_id})`}</p>}
          </div>
          {!selected ? (
            <div className="flex flex-1 items-center justify-center text-sm text-slate-500 dark:text-slate-400">Pilih role di sebelah kiri untuk mengonfigurasi hak akses menu.</div>
          ) : busy ? (
            <div className="flex flex-1 items-center justify-center gap-2 text-sm text-slate-500 dark:text-slate-400">
              <Loader2 className="h-5 w-5 animate-spin text-blue-600" />
              Memuat struktur izin...
            </div>
          ) : isAdmin ? (
            <div className="rounded-xl border border-blue-200 bg-blue-50 p-4 text-sm text-blue-800 dark:border-blue-500/30 dark:bg-blue-500/10 dark:text-blue-200">
              <strong>Role Administrator Utama:</strong>
              {' Memiliki hak akses penuh mutlak ke seluruh modul menu database secara otomatis.'}
            </div>
          ) : (
            <>
              <div className="flex flex-wrap items-center justify-between gap-3 rounded-xl bg-slate-50 p-3 dark:bg-slate-800/50">
                <div className="text-sm text-slate-700 dark:text-slate-200">
                  <span className="font-semibold">Cakupan Akses:</span>{' '}
                  <span data-testid="grant-count">{`${checked.size} / ${menus.length} Menu`}</span>{' '}
                  <span className="font-semibold text-blue-600 dark:text-blue-300">{`${coveragePercent(checked.size, menus.length)}%`}</span>
                </div>
                <div className="flex flex-wrap gap-2">
                  {treeActions.map(([caption, act]) => (
                    <button key={caption} type="button" className={secondaryButton} onClick={act}>
                      {caption}
                    </button>
                  ))}
                </div>
              </div>
              <SearchBox value={treeQuery} placeholder="Saring menu berdasarkan nama, URL, atau ID..." onChange={setTreeQuery} className="w-full" />
              <div className="max-h-[60vh] min-h-0 flex-1 overflow-y-auto">
                {tree.length === 0 ? (
                  <div className="py-8 text-center text-sm text-slate-500">Tidak ada menu aktif yang tersedia di database.</div>
                ) : (
                  <GrantTree
                    nodes={tree}
                    checked={checked}
                    collapsed={collapsed}
                    query={treeQuery}
                    depth={0}
                    onToggle={(id) => setChecked((c) => toggleGrant(c, id, index))}
                    onExpand={expand}
                  />
                )}
              </div>
              <div className="flex justify-end">
                <button type="button" className={primaryButton} disabled={saving || busy} onClick={save}>
                  <Save size={15} />
                  {saving ? 'Menyimpan...' : 'Simpan Hak Akses'}
                </button>
              </div>
            </>
          )}
        </section>
      </div>

      {dialog && (
        <RoleDialog
          role={dialog.role}
          onClose={() => setDialog(null)}
          onSaved={() => {
            setDialog(null);
            void reloadRoles();
          }}
        />
      )}
    </div>
  );
}
