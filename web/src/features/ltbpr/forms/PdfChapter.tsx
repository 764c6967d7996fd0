// A PDF chapter: the upload of one document and the preview of the latest. The organisation
// chart (A0501) is the monthly report's own, read and written through LAPBUL. The row that
// stores the uploaded path goes through the shared row editor: a path its column cannot hold is
// named and not stored (a cut path would point at no file), and a refusal stays on screen with
// the document still previewed.
import { useEffect, useState } from 'react';
import { RefusalBanner, refusalOf, useRowEditor, type EditorField } from '@/components/datatable';
import { FilePickButton } from '@/components/FilePickButton';
import { Section } from '@/components/Section';
import { notify } from '@/lib/alertDialogs';
import { useFramedPdf } from '@/lib/useFramedPdf';
import { loadLapbulForm, postLapbulForm, postLtbpr, readFormRows, uploadChapterPdf } from '../ltbprApi';
import { PDF_CHAPTERS, type PdfChapterDef } from './pdfChapters';
import type { FormScreenProps } from './types';
import { lastPath, savedBody, type FormRow } from './recordLogic';
import { FormHeading, primaryButton, useFirstRead } from './recordParts';

const readChapter = (def: PdfChapterDef, prefixTable: string): Promise<FormRow[] | null> =>
  def.lapbul ? loadLapbulForm(def.form, prefixTable).catch(() => null) : readFormRows(def.form, prefixTable);

const PATH_FIELD: readonly EditorField[] = [{ key: 'path', label: 'Path' }];

export function PdfChapter({ tab, report }: FormScreenProps) {
  const def = PDF_CHAPTERS[tab];
  const read = useFirstRead(() => (def ? readChapter(def, report.prefixTable) : Promise.resolve([])), `${tab}|${report.prefixTable}`);
  const [path, setPath] = useState('');
  const [uploading, setUploading] = useState(false);
  const editor = useRowEditor<FormRow>(null, def?.table);

  useEffect(() => {
    if (read.state === 'read') setPath(lastPath(read.rows));
  }, [read]);

  if (!def) return null;

  const upload = async (file: File) => {
    setUploading(true);
    try {
      let stored: string;
      try {
        const reply = await uploadChapterPdf(file, report.prefixTable);
        if (reply.success !== true || typeof reply.path !== 'string' || reply.path === '') {
          notify('error', 'Upload Gagal', typeof reply.error === 'string' && reply.error !== '' ? reply.error : 'Gagal upload PDF');
          return;
        }
        stored = reply.path;
      } catch {
        notify('error', 'Upload Gagal', 'Terjadi kesalahan saat upload file');
        return;
      }
      setPath(stored);
      editor.open({ path: stored });
      await editor.save(editor.declared(PATH_FIELD), async (values) => {
        let saved;
        try {
          saved = def.lapbul
            ? await postLapbulForm(def.form, { path: values.path, prefixTable: report.prefixTable })
            : await postLtbpr(def.form, savedBody(report, { path: values.path }));
        } catch {
          saved = undefined;
        }
        if (saved?.success === true) {
          notify('success', 'Upload & Simpan Berhasil', 'File PDF berhasil diupload dan disimpan!');
          return null;
        }
        notify('error', 'Gagal Simpan', 'Gagal menyimpan data');
        return refusalOf(saved, 'Gagal menyimpan data', PATH_FIELD);
      });
    } finally {
      setUploading(false);
    }
  };

  return (
    <div className="flex flex-col gap-3" data-testid={`ltbpr-form-${tab}`}>
      <FormHeading title={def.title}>
        <FilePickButton accept="application/pdf,.pdf" label={def.button} className={primaryButton} disabled={uploading} onFiles={([f]) => f && void upload(f)}>
          {uploading ? 'Uploading...' : def.button}
        </FilePickButton>
      </FormHeading>
      <RefusalBanner refusal={editor.refusal} />
      {path !== '' && (
        <Section title="Preview PDF:">
          <PdfPreview path={path} />
        </Section>
      )}
    </div>
  );
}

/** Only files of the upload folder are framed, fetched with the session. */
function PdfPreview({ path }: { path: string }) {
  const { shown, src } = useFramedPdf(path);

  if (shown === 'missing') {
    return (
      <div className="rounded-lg border border-red-200 bg-red-50 p-4 text-sm text-red-700 dark:border-red-500/30 dark:bg-red-500/10 dark:text-red-300" data-testid="pdf-failure">
        <p>Gagal menampilkan PDF. Pastikan file tersedia dan path benar.</p>
        <p className="mt-1 font-mono text-xs">Path: {src || path}</p>
      </div>
    );
  }
  if (!shown) return <p className="py-6 text-center text-xs text-slate-500">Memuat PDF...</p>;
  return <iframe title="Preview PDF" src={shown.url} height={600} data-path={path} className="h-[600px] w-full rounded-lg border border-slate-200 dark:border-slate-700" data-testid="pdf-preview" />;
}
