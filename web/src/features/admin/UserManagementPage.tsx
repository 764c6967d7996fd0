import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { AlertTriangle, Building2, KeyRound, ShieldCheck, UserCheck, UserCog, Users, UserX } from 'lucide-react';
import { SelectPicker } from '@/components/SelectPicker';
import { useTabSheet } from '@/lib/tabSheets';
import { useAlertStore } from '@/stores/alertStore';
import { forbiddenText } from '@/lib/api';
import { loadRoles, loadUsers, sendAdminWrite, type RoleItem, type UserItem } from './adminApi';
import { initials, matchesSearch, officeLabel } from './listing';
import {
  cardClass,
  EditDialog,
  FieldLabel,
  FilterBar,
  ListTable,
  PageHeader,
  Pager,
  RefreshButton,
  secondaryButton,
  StatCard,
  tableCell,
  tableRow,
  textInputClass,
  usePaging,
  useSaving,
} from './AdminParts';

const NO_ROLE = '__none__';
const PAGE_SIZES = [10, 25, 50, 100];
const USER_COLUMNS = ['#', 'Akun Pengguna', 'Nama Lengkap', 'Unit Kerja / Cabang', 'Hak Akses Role', 'Pengaturan'];
// The list's data columns as the tab export writes them.
const USER_SHEET_COLUMNS = [
  { key: 'user_name', label: 'Akun Pengguna' },
  { key: 'nama_lengkap', label: 'Nama Lengkap' },
  { key: 'unit_kerja', label: 'Unit Kerja / Cabang' },
  { key: 'role', label: 'Hak Akses Role' },
];

function roleLabel(user: UserItem): string {
  if (user.role_id === null || user.role_id === undefined) return 'Belum diatur';
  if (Number(user.role_id) === 1) return user.role_name || 'Administrator';
  return user.role_name ?? String(user.role_id);
}

function RoleBadge({ user }: { user: UserItem }) {
  if (user.role_id === null || user.role_id === undefined) {
    return (
      <span className="inline-flex items-center gap-1 rounded-full bg-amber-50 px-2 py-0.5 text-xs font-medium text-amber-700 dark:bg-amber-500/10 dark:text-amber-300">
        <AlertTriangle size={12} />
        Belum diatur
      </span>
    );
  }
  if (Number(user.role_id) === 1) {
    return (
      <span className="inline-flex items-center gap-1 rounded-full bg-blue-50 px-2 py-0.5 text-xs font-semibold text-blue-700 dark:bg-blue-500/15 dark:text-blue-300">
        <ShieldCheck size={12} />
        {user.role_name || 'Administrator'}
      </span>
    );
  }
  return (
    <span className="inline-flex items-center gap-1 rounded-full bg-emerald-50 px-2 py-0.5 text-xs font-medium text-emerald-700 dark:bg-emerald-500/10 dark:text-emerald-300">
      <KeyRound size={12} />
      {user.role_name ?? String(user.role_id)}
    </span>
  );
}

function ReadOnlyField({ label, value }: { label: string; value: string }) {
  return (
    <label className="flex flex-col gap-1">
      <FieldLabel>{label}</FieldLabel>
      <input readOnly disabled value={value} className={textInputClass} />
    </label>
  );
}

function RoleDialog({ user, roles, onClose, onSaved }: { user: UserItem; roles: RoleItem[]; onClose: () => void; onSaved: () => void }) {
  const showAlert = useAlertStore((s) => s.showAlert);
  const [roleId, setRoleId] = useState(user.role_id === null || user.role_id === undefined ? '' : String(user.role_id));
  const { saving, run } = useSaving('Gagal Menyimpan', 'Terjadi kesalahan di server.');

  const save = () =>
    run(async () => {
      await sendAdminWrite('PUT', `/users/${encodeURIComponent(user.user_id)}`, { role_id: roleId === '' ? null : Number(roleId) }, 'Gagal memperbarui role');
      showAlert({ icon: 'success', title: 'Berhasil', text: 'Role user berhasil diperbarui.' });
      onSaved();
    });

  return (
    <EditDialog
      size="md"
      icon={<UserCog size={18} />}
      title="Ubah Hak Akses Role"
      subtitle="Atur kewenangan akses menu akun pengguna"
      saving={saving}
      saveText="Simpan Perubahan"
      onClose={onClose}
      onSave={save}
    >
      <div className="flex flex-col gap-3">
        <ReadOnlyField label="Username" value={user.user_name} />
        <ReadOnlyField label="Nama Lengkap" value={user.nama_lengkap ?? ''} />
        <ReadOnlyField label="Unit Kerja Kantor" value={officeLabel(user.unit_kerja, user.nama_kantor)} />
        <SelectPicker
          label="Hak Akses Role"
          value={roleId}
          options={roles.map((r) => ({ value: String(r.role_id), label: `${r.role_id} - ${r.role_name}` }))}
          placeholder="-- Pilih Role Akses --"
          searchPlaceholder="Cari role akses..."
          isClearable
          disabled={saving}
          size="md"
          onValueChange={setRoleId}
        />
      </div>
    </EditDialog>
  );
}

export function UserManagementPage() {
  const showAlert = useAlertStore((s) => s.showAlert);
  const [users, setUsers] = useState<UserItem[]>([]);
  const [roles, setRoles] = useState<RoleItem[]>([]);
  const [loading, setLoading] = useState(true);
  const [search, setSearch] = useState('');
  const [roleFilter, setRoleFilter] = useState('');
  const [officeFilter, setOfficeFilter] = useState('');
  const [editing, setEditing] = useState<UserItem | null>(null);
  const [denied, setDenied] = useState<string | null>(null);

  const reload = useCallback(async () => {
    setLoading(true);
    try {
      const [u, r] = await Promise.all([loadUsers(), loadRoles()]);
      setUsers(u);
      setRoles(r);
      setDenied(null);
    } catch (err) {
      const no = forbiddenText(err);
      setDenied(no);
      if (!no) showAlert({ icon: 'error', title: 'Gagal Memuat Data', text: 'Terjadi kesalahan saat memuat data user atau role.' });
    } finally {
      setLoading(false);
    }
  }, [showAlert]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const offices = useMemo(() => {
    const names = new Map<string, string>();
    for (const u of users) {
      const code = (u.unit_kerja ?? '').trim();
      if (code && !names.get(code)) names.set(code, u.nama_kantor ?? '');
    }
    return [...names.entries()].sort(([a], [b]) => a.localeCompare(b));
  }, [users]);

  const filtered = useMemo(
    () =>
      users.filter((u) => {
        if (!matchesSearch(search, [u.user_name, u.nama_lengkap, u.nama_kantor, u.unit_kerja, u.role_name])) return false;
        if (roleFilter === NO_ROLE && u.role_id !== null && u.role_id !== undefined) return false;
        if (roleFilter && roleFilter !== NO_ROLE && String(u.role_id) !== roleFilter) return false;
        return !officeFilter || u.unit_kerja === officeFilter;
      }),
    [users, search, roleFilter, officeFilter],
  );
  const { view, size, setPage, setSize, narrow } = usePaging(filtered);
  const listBox = useRef<HTMLDivElement>(null);
  useTabSheet(
    () => ({
      columns: USER_SHEET_COLUMNS,
      rows: filtered.map((u) => ({
        user_name: u.user_name,
        nama_lengkap: u.nama_lengkap || '-',
        unit_kerja: officeLabel(u.unit_kerja, u.nama_kantor) || '-',
        role: roleLabel(u),
      })),
    }),
    listBox,
  );
  const withRole = users.filter((u) => u.role_id !== null && u.role_id !== undefined).length;

  return (
    <div className="mx-auto flex max-w-7xl flex-col gap-5 p-6">
      <PageHeader icon={<Users size={20} />} title="Manajemen User & Akses" subtitle="Kelola hak akses role serta penugasan unit kerja akun pengguna ROVALT.">
        <RefreshButton title="Muat ulang data" loading={loading} onClick={() => void reload()} />
      </PageHeader>

      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <StatCard label="Total User" value={users.length} icon={<Users size={18} />} />
        <StatCard label="Memiliki Role" value={withRole} icon={<UserCheck size={18} />} />
        <StatCard label="Belum Ada Role" value={users.length - withRole} icon={<UserX size={18} />} />
        <StatCard label="Unit Kerja / Cabang" value={offices.length} icon={<Building2 size={18} />} />
      </div>

      <div ref={listBox} className={cardClass}>
        <FilterBar
          search={search}
          searchPlaceholder="Cari user berdasarkan username, nama lengkap, atau kantor..."
          onSearch={(v) => narrow(() => setSearch(v))}
          pickerClass="w-56"
          filters={[
            {
              value: roleFilter,
              placeholder: 'Semua Role Akses',
              options: [
                { value: '', label: 'Semua Role Akses' },
                { value: NO_ROLE, label: 'Belum Ada Role' },
                ...roles.map((r) => ({ value: String(r.role_id), label: r.role_name })),
              ],
              onChange: (v) => narrow(() => setRoleFilter(v)),
            },
            {
              value: officeFilter,
              placeholder: 'Semua Unit Kerja',
              options: [{ value: '', label: 'Semua Unit Kerja' }, ...offices.map(([code, name]) => ({ value: code, label: officeLabel(code, name) }))],
              onChange: (v) => narrow(() => setOfficeFilter(v)),
            },
          ]}
          onReset={() =>
            narrow(() => {
              setSearch('');
              setRoleFilter('');
              setOfficeFilter('');
            })
          }
        />

        <ListTable
          loading={loading && users.length === 0}
          loadingText="Memuat daftar pengguna..."
          empty={filtered.length === 0}
          emptyTitle="Tidak ada user yang ditemukan"
          denied={denied}
          headers={USER_COLUMNS}
        >
          {view.rows.map((u, i) => (
            <tr key={u.user_id} className={tableRow}>
              <td className={`${tableCell} text-slate-400`}>{view.from + i}</td>
              <td className={tableCell}>
                <div className="flex items-center gap-2.5">
                  <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-gradient-to-br from-blue-500 to-sky-400 text-xs font-bold text-white">
                    {initials(u.nama_lengkap, u.user_name)}
                  </span>
                  <div>
                    <div className="font-semibold text-slate-900 dark:text-white">{u.user_name}</div>
                    <div className="text-[11px] text-slate-400">{`ID: ${u.user_id}`}</div>
                  </div>
                </div>
              </td>
              <td className={tableCell}>{u.nama_lengkap || '-'}</td>
              <td className={tableCell}>{officeLabel(u.unit_kerja, u.nama_kantor) || '-'}</td>
              <td className={tableCell}>
                <RoleBadge user={u} />
              </td>
              <td className={tableCell}>
                <button type="button" title="Ubah hak akses role pengguna ini" className={secondaryButton} onClick={() => setEditing(u)}>
                  <UserCog size={14} />
                  Ubah Role
                </button>
              </td>
            </tr>
          ))}
        </ListTable>
        <Pager view={view} count={filtered.length} noun="pengguna" size={size} sizes={PAGE_SIZES} onPage={setPage} onSize={setSize} />
      </div>

      {editing && (
        <RoleDialog
          user={editing}
          roles={roles}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            void reload();
          }}
        />
      )}
    </div>
  );
}
