// Form A0301: the one row of the deed of establishment and its amendments. The id the server
// gives the first insert is kept, so every later "Simpan" updates that row.
import { useEffect } from 'react';
import { RefusalBanner, refusalOf, useRowEditor, type EditorField } from '@/components/datatable';
import { FieldCheckScope } from '@/components/fieldChecks';
import { InputField } from '@/components/InputField';
import { InputTextAreaField } from '@/components/InputTextAreaField';
import { Section } from '@/components/Section';
import { SelectField } from '@/components/SelectField';
import { notify } from '@/lib/alertDialogs';
import { postLtbpr } from '../ltbprApi';
import type { FormScreenProps } from './types';
import { a0301Record, idAfterSave, savedBody, savedText, type FormRow } from './recordLogic';
import { FormHeading, ReadFailure, primaryButton, useFormRows } from './recordParts';

const OPINI = [
  { value: '1', label: '1 - Wajar tanpa pengecualian' },
  { value: '2', label: '2 - Wajar dengan pengecualian' },
  { value: '3', label: '3 - Wajar tanpa pengecualian dengan paragraf penjelasan' },
  { value: '4', label: '4 - Tidak Wajar' },
  { value: '5', label: '5 - Tidak Menyatakan pendapat' },
];

const FIELDS: ReadonlyArray<[string, string, 'text' | 'date']> = [
  ['no_akta_pendirian', 'No. Akta Pendirian', 'text'],
  ['tgl_akta_pendirian', 'Tanggal Akta Pendirian', 'date'],
  ['no_perubahan_anggaran_dasar', 'No. Perubahan Anggaran Dasar', 'text'],
  ['tgl_perubahan_anggaran', 'Tanggal Perubahan Anggaran', 'date'],
  ['no_pengesahan_intsansi', 'No. Pengesahan Instansi', 'text'],
  ['tgl_pengesahan_instansi', 'Tanggal Pengesahan Instansi', 'date'],
  ['tgl_mulai_beroperasi', 'Tanggal Mulai Beroperasi', 'date'],
  ['bidang_usaha_sesuai_anggaran', 'Bidang Usaha Sesuai Anggaran', 'text'],
  ['tempat_kedudukan', 'Tempat Kedudukan', 'text'],
];

const NAMES = [...FIELDS.map(([name]) => name), 'opini_akuntan_publik', 'nama_akuntan_publik', 'keterangan'];

const CHECKED: EditorField[] = [
  ...FIELDS.map(([key, label, kind]) => ({ key, label, kind })),
  { key: 'opini_akuntan_publik', label: 'Opini Akuntan Publik', kind: 'select' },
  { key: 'nama_akuntan_publik', label: 'Nama Akuntan Publik' },
  { key: 'keterangan', label: 'Keterangan' },
];

export function SingleRecordA0301({ report }: FormScreenProps) {
  const read = useFormRows('forma0301', report.prefixTable);
  // The record stays on screen: a refused save keeps every value as typed, a saved one its new id.
  const editor = useRowEditor<FormRow>(a0301Record([], NAMES), 'ltbpr_a0301');
  const row = editor.values ?? a0301Record([], NAMES);
  const saving = editor.saving;
  const fields = editor.declared(CHECKED);
  const { open } = editor;

  useEffect(() => {
    if (read.state === 'read') open(a0301Record(read.rows, NAMES));
  }, [read, open]);

  if (read.state === 'failed') return <ReadFailure code="A0301" />;
  const set = editor.set;

  const save = async () => {
    let kept: FormRow = row;
    const saved = await editor.save(fields, async (values) => {
      let reply;
      try {
        reply = await postLtbpr('forma0301', savedBody(report, values, '0'));
      } catch (err) {
        reply = { success: false, error: err instanceof Error ? err.message : '' };
      }
      if (reply.success !== true) {
        const refusal = refusalOf(reply, 'Gagal menyimpan data', fields);
        notify('error', 'Gagal Simpan', refusal.message);
        return refusal;
      }
      kept = { ...row, id: idAfterSave(row.id, reply) };
      notify('success', 'Berhasil', savedText('Data berhasil disimpan!', reply));
      return null;
    });
    if (saved) editor.open(kept);
  };

  return (
    <div className="flex flex-col gap-3" data-testid="ltbpr-form-ltbpr_a0301">
      <FormHeading title="Form A0301 - Akta Pendirian & Perubahan">
        <button type="button" className={primaryButton} disabled={saving || read.state === 'loading'} onClick={() => void save()}>
          {saving ? 'Menyimpan...' : 'Simpan'}
        </button>
      </FormHeading>
      <Section title="Akta Pendirian & Perubahan">
        <RefusalBanner refusal={editor.refusal} />
        <FieldCheckScope checks={editor.checks}>
          <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
            <InputField label="Flag Detail" name="flag_detail" value={row.flag_detail} disabled />
            <InputField label="Kode Komponen" name="kode_komponen" value={row.kode_komponen} disabled />
            {FIELDS.map(([name, label, type]) => (
              <InputField key={name} label={label} name={name} type={type} value={row[name]} onChange={(e) => set(name, e.target.value)} />
            ))}
            <SelectField label="Opini Akuntan Publik" name="opini_akuntan_publik" placeholder="- Pilih Opini (Kosong) -" options={OPINI} value={row.opini_akuntan_publik ?? ''} onChange={(e) => set('opini_akuntan_publik', e.value)} />
            <InputField label="Nama Akuntan Publik" name="nama_akuntan_publik" value={row.nama_akuntan_publik} onChange={(e) => set('nama_akuntan_publik', e.target.value)} />
          </div>
          <InputTextAreaField label="Keterangan" name="keterangan" value={row.keterangan} onChange={(e) => set('keterangan', e.target.value)} />
        </FieldCheckScope>
      </Section>
    </div>
  );
}
