import { useMemo, useState } from 'react';
import { AlertTriangle, Building2, KeyRound, ShieldCheck, UserCheck, UserCog, Users, UserX } from 'lucide-react';
import { SelectPicker } from '@/components/SelectPicker';
import { loadRoles, loadUsers, type RoleItem, type UserItem } from './adminApi';
import { initials, matchesSearch, officeLabel } from './listing';
import { EditDialog, FieldLabel, ListCard, PageHeader, RefreshButton, secondaryButton, StatCard, tableCell, textInputClass, useListLoad, useListView, useRecordSave } from './AdminParts';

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
  const [roleId, setRoleId] = useState(user.role_id === null || user.role_id === undefined ? '' : String(user.role_id));
  const { saving, save: send } = useRecordSave('Gagal Menyimpan', 'Terjadi kesalahan di server.', onSaved);

  const save = () =>
    send({
      method: 'PUT',
      path: `/users/${encodeURIComponent(user.user_id)}`,
      body: { role_id: roleId === '' ? null : Number(roleId) },
      failText: 'Gagal memperbarui role',
      savedText: 'Role user berhasil diperbarui.',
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

const USER_FILTERS = ['role', 'office'] as const;

function keepUser(u: UserItem, search: string, { role, office }: Readonly<Record<(typeof USER_FILTERS)[number], string>>): boolean {
  if (!matchesSearch(search, [u.user_name, u.nama_lengkap, u.nama_kantor, u.unit_kerja, u.role_name])) return false;
  if (role === NO_ROLE && u.role_id !== null && u.role_id !== undefined) return false;
  if (role && role !== NO_ROLE && String(u.role_id) !== role) return false;
  return !office || u.unit_kerja === office;
}

export function UserManagementPage() {
  const [users, setUsers] = useState<UserItem[]>([]);
  const [roles, setRoles] = useState<RoleItem[]>([]);
  const [editing, setEditing] = useState<UserItem | null>(null);
  const load = useListLoad(async () => {
    const [u, r] = await Promise.all([loadUsers(), loadRoles()]);
    setUsers(u);
    setRoles(r);
  }, 'Terjadi kesalahan saat memuat data user atau role.');

  const offices = useMemo(() => {
    const names = new Map<string, string>();
    for (const u of users) {
      const code = (u.unit_kerja ?? '').trim();
      if (code && !names.get(code)) names.set(code, u.nama_kantor ?? '');
    }
    return [...names.entries()].sort(([a], [b]) => a.localeCompare(b));
  }, [users]);

  const list = useListView(users, USER_FILTERS, keepUser);
  const withRole = users.filter((u) => u.role_id !== null && u.role_id !== undefined).length;

  return (
    <div className="mx-auto flex max-w-7xl flex-col gap-5 p-6">
      <PageHeader icon={<Users size={20} />} title="Manajemen User & Akses" subtitle="Kelola hak akses role serta penugasan unit kerja akun pengguna ROVALT.">
        <RefreshButton title="Muat ulang data" loading={load.loading} onClick={() => void load.reload()} />
      </PageHeader>

      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <StatCard label="Total User" value={users.length} icon={<Users size={18} />} />
        <StatCard label="Memiliki Role" value={withRole} icon={<UserCheck size={18} />} />
        <StatCard label="Belum Ada Role" value={users.length - withRole} icon={<UserX size={18} />} />
        <StatCard label="Unit Kerja / Cabang" value={offices.length} icon={<Building2 size={18} />} />
      </div>

      <ListCard
        list={list}
        sheet={{
          columns: USER_SHEET_COLUMNS,
          row: (u) => ({
            user_name: u.user_name,
            nama_lengkap: u.nama_lengkap || '-',
            unit_kerja: officeLabel(u.unit_kerja, u.nama_kantor) || '-',
            role: roleLabel(u),
          }),
        }}
        searchPlaceholder="Cari user berdasarkan username, nama lengkap, atau kantor..."
        pickerClass="w-56"
        filters={[
          {
            key: 'role',
            placeholder: 'Semua Role Akses',
            options: [
              { value: '', label: 'Semua Role Akses' },
              { value: NO_ROLE, label: 'Belum Ada Role' },
              ...roles.map((r) => ({ value: String(r.role_id), label: r.role_name })),
            ],
          },
          {
            key: 'office',
            placeholder: 'Semua Unit Kerja',
            options: [{ value: '', label: 'Semua Unit Kerja' }, ...offices.map(([code, name]) => ({ value: code, label: officeLabel(code, name) }))],
          },
        ]}
        load={load}
        loadingText="Memuat daftar pengguna..."
        emptyTitle="Tidak ada user yang ditemukan"
        headers={USER_COLUMNS}
        noun="pengguna"
        sizes={PAGE_SIZES}
        rowKey={(u) => u.user_id}
        cells={(u) => (
          <>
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
          </>
        )}
      />

      {editing && (
        <RoleDialog
          user={editing}
          roles={roles}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            void load.reload();
          }}
        />
      )}
    </div>
  );
}
