/*
 * Serves the routes of one kind of event report; the schema, reply texts and hooks in kind_ supply
 * what differs between kinds. A saved body is checked for shape, prepared, given ids and stamps,
 * stored, then read back for the reply. The text preview and the ZIP download both start from that
 * stored detail, build the files from it and turn them into an archive plan, so both judge the
 * same documents. An uploaded PDF becomes a file in docs_ and a row in store_. Exceptions end in
 * the handlers as reply codes, or as plain text for the download.
 */
#include "modules/events/event_report.h"

#include "http/upload_reader.h"
#include "pkg/utils/strings.h"

namespace rovalt::events {

namespace {

using http::Request;
using http::Response;

// The last path element, "/" and "\" both separating.
std::string LastElement(std::string_view s) {
  const size_t p = s.find_last_of("/\\");
  // A trailing separator leaves nothing: "a/b/" gives "", while "a\b.pdf" gives "b.pdf".
  return std::string(p == std::string_view::npos ? s : s.substr(p + 1));
}

// The code goes into the stored file name and the archive entry name, hence the short length and
// the name-component rule.
bool FormCode(std::string_view s) { return s.size() <= 16 && IsNameComponent(s); }

// Must run before the report is changed, since the later steps index it as an object and its forms
// as lists. Absent or null parts pass. Each refusal is rethrown with the prefix a parse failure
// has, so a form sent as an object reads "Format JSON tidak valid: <key> harus berupa daftar".
void CheckShape(const Row& report, const ReportSchema& s) {
  try {
    if (!report.is_object()) throw InvalidInput("laporan harus berupa objek");
    CheckRowKinds(report, "laporan", s.header);
    if (s.single) {
      auto it = report.find(s.single->key);
      if (it != report.end() && !it->is_null()) CheckRowKinds(*it, s.single->key, s.single->columns);
    }
    for (const auto& f : s.forms) {
      auto it = report.find(f.key);
      if (it == report.end() || it->is_null()) continue;
      if (!it->is_array()) throw InvalidInput(std::string(f.key) + " harus berupa daftar");
      for (const auto& row : *it) CheckRowKinds(row, f.key, f.columns);
    }
  } catch (const InvalidInput& e) {
    throw InvalidInput(std::string("Format JSON tidak valid: ") + e.what());
  }
}

// An id already present is kept, so saving again addresses the same record; an id of blanks only
// counts as none.
void SetId(Row& row) {
  if (Trim(Text(row, "id")).empty()) row["id"] = NewUuid();
}

}  // namespace

void FillBlank(Row& report, const char* key, const char* value) {
  if (Trim(Text(report, key)).empty()) report[key] = value;
}

// Writes back the value that was checked, so " r " is stored as "R". An invalid kind throws before
// the report is touched.
void NormalizeSubmission(Row& report) {
  const std::string submission = NormalizeKind(Text(report, "jenis_penyampaian"));
  CheckSubmissionKind("jenis_penyampaian", submission);
  report["jenis_penyampaian"] = submission;
}

// store_ and docs_ read kind_, not the moved-from parameter, so kind_ has to be declared before
// them in the class. The schema is held by pointer and must outlive this object.
ReportRoutes::ReportRoutes(const EventEnv& env, ReportKindDef kind)
    : env_(env), kind_(std::move(kind)), store_(*kind_.schema), docs_(kind_.doc_kind) {}

void ReportRoutes::EnsureTables() {
  // Asks the pool set directly because env_.Main() throws when there is no connection, which is no
  // failure here.
  db::PoolPtr main = env_.pool ? env_.pool->GetMain() : nullptr;
  // Without a database there is nothing to prepare; the next start or reconnect does it.
  if (!main) return;
  store_.EnsureTables(*main);
}

void ReportRoutes::RegisterRoutes(http::Router& api) {
  // The handlers hold a bare `this`, so this object must outlive the router. They copy the method
  // pointer and keep no reference to `bind` itself.
  auto bind = [this](void (ReportRoutes::*fn)(Request&, Response&)) {
    return [this, fn](Request& req, Response& res) { (this->*fn)(req, res); };
  };
  api.Group(kind_.mount, [&](http::Router& r) {
    r.Get("/config", bind(&ReportRoutes::Config));
    r.Get("/list", bind(&ReportRoutes::List));
    r.Get("/detail", bind(&ReportRoutes::Detail));
    r.Post("/save", bind(&ReportRoutes::SaveRoute));
    r.Post("/delete", bind(&ReportRoutes::Delete));
    // The text is the same one UploadDoc gives when the reader reports an oversized file.
    r.Post("/upload-doc", http::UploadBound(kMaxPdfBytes, [](Request&, Response& res) {
             Reply(res, "40", "berkas PDF melebihi batas 20 MiB");
           }),
           bind(&ReportRoutes::UploadDoc));
    r.Post("/delete-doc", bind(&ReportRoutes::DeleteDoc));
    r.Get("/generate-txt", bind(&ReportRoutes::GenerateTxt));
    r.Get("/download-zip", bind(&ReportRoutes::DownloadZip));
  });
}

// Needs no try block for the database: BankCode counts a failed read as none and falls back to its
// default.
void ReportRoutes::Config(Request&, Response& res) {
  json::OrderedJson data;
  data["kode_sektor"] = "010201";
  data["kode_jenis_usaha"] = "01";
  data["sandi_ljk"] = BankCode(env_);
  Reply(res, "00", kind_.config_desc, std::move(data));
}

void ReportRoutes::List(Request& req, Response& res) {
  try {
    // Main() is called inside the try so that a lost database is answered as "50". The temporary
    // pool pointer lives until the whole statement ends, which covers the query.
    auto rows = store_.List(*env_.Main(), NormalizeKind(req.Query(kind_.list_param)));
    // An empty list goes out as null, not as [].
    Reply(res, "00", kind_.list_desc, rows.empty() ? json::OrderedJson() : std::move(rows));
  } catch (const std::exception& e) {
    Reply(res, "50", Cause(e));
  }
}

void ReportRoutes::Detail(Request& req, Response& res) {
  const std::string id = req.Query("id");
  if (id.empty()) return Reply(res, "40", "Parameter id wajib diisi");
  try {
    Reply(res, "00", kind_.detail_desc, store_.Detail(*env_.Main(), id));
  } catch (const std::exception& e) {
    Reply(res, "04", Cause(e));
  }
}

// The reply is the stored report read back, not the one sent, so it shows what the store kept,
// such as the first created_at.
Row ReportRoutes::Save(const std::string& body) {
  Row report;
  try {
    report = Row::parse(body);
  } catch (const std::exception& e) {
    throw InvalidInput(std::string("Format JSON tidak valid: ") + e.what());
  }
  CheckShape(report, *kind_.schema);
  // Runs on checked types and before the ids, stamps and bank code are set, so those win over
  // whatever the client or the hook put there. Each kind must supply it, as it is called without a
  // test.
  kind_.prepare(report);
  SetId(report);
  const std::string id = Text(report, "id");
  const std::string now = JakartaStamp();
  report["created_at"] = now;  // only a new report takes it: the store keeps a stored one's
  report["updated_at"] = now;
  report["sandi_ljk"] = BankCode(env_);
  const ReportSchema& s = *kind_.schema;
  if (s.single) {
    auto it = report.find(s.single->key);
    if (it != report.end() && it->is_object()) {
      // The link to the parent is overwritten whatever the client sent, so a child always belongs
      // to the report it arrived in.
      SetId(*it);
      (*it)["laporan_id"] = id;
    }
  }
  for (const auto& f : s.forms) {
    auto it = report.find(f.key);
    if (it == report.end() || !it->is_array()) continue;
    for (auto& row : *it) {
      SetId(row);
      row["laporan_id"] = id;
      // Optional hook; it runs after both ids are set and may rely on them.
      if (kind_.prepare_row) kind_.prepare_row(f.key, row);
    }
  }
  // One pool pointer serves the save and the read-back, so a reconnect in between cannot split
  // them over two pools.
  db::PoolPtr main = env_.Main();
  store_.Save(*main, report, kind_.header_error, kind_.form_errors);
  return store_.Detail(*main, id);
}

void ReportRoutes::SaveRoute(Request& req, Response& res) {
  try {
    Reply(res, "00", kind_.saved_desc, Save(req.body));
  } catch (const InvalidInput& e) {
    // Has to precede the general handler, which would otherwise turn bad input into a "50".
    Reply(res, "40", e.what());
  } catch (const std::exception& e) {
    Reply(res, "50", kind_.save_error + Cause(e));
  }
}

void ReportRoutes::Delete(Request& req, Response& res) {
  const std::string id = req.Query("id");
  if (id.empty()) return Reply(res, "40", "Parameter id wajib diisi");
  try {
    // The rows go together first; a file that cannot follow is only logged, never a row left
    // pointing at nothing.
    docs_.RemoveAll(store_.Delete(*env_.Main(), id));
    Reply(res, "00", kind_.deleted_desc);
  } catch (const std::exception& e) {
    Reply(res, "50", Cause(e));
  }
}

// All checks come before StoreDocument, so a refused upload leaves neither file nor row.
void ReportRoutes::UploadDoc(Request& req, Response& res) {
  std::vector<utils::UploadedFile> files;
  try {
    files = http::ReadUploadedFiles(req, kMaxPdfBytes);
  } catch (const std::exception& e) {
    const std::string cause = e.what();
    // The reader's failures are told apart by the start of their text; rewording them there
    // changes which reply is chosen here.
    if (cause.starts_with("berkas unggahan melebihi batas")) return Reply(res, "40", "berkas PDF melebihi batas 20 MiB");
    if (cause.starts_with("payload JSON tidak memiliki") || cause.starts_with("berkas upload tidak ditemukan"))
      return Reply(res, "40", "File PDF wajib dilampirkan: " + cause);
    return Reply(res, "40", "Gagal memproses file upload: " + cause);
  }
  // The query counts too: a file's Params start with it.
  auto param = [&](const std::string& name) { return files.empty() ? req.Query(name) : files.front().GetParam(name); };
  const std::string laporan_id = LastElement(Trim(param("laporan_id")));
  const std::string kode_form = LastElement(Trim(param("kode_form")));
  // An id unfit as a folder name gets the same answer as a missing one.
  if (laporan_id.empty() || kode_form.empty() || laporan_id == "." || laporan_id == ".." ||
      kode_form == "." || kode_form == ".." || !IsFolderId(laporan_id))
    return Reply(res, "40", "laporan_id dan kode_form wajib diisi");
  if (!FormCode(kode_form)) return Reply(res, "40", "kode_form tidak valid: " + kode_form);
  if (files.empty()) return Reply(res, "40", "File PDF wajib dilampirkan: berkas upload tidak ditemukan pada request");
  // Only the first file is stored; further ones are ignored.
  const utils::UploadedFile& file = files.front();
  const std::string filename = LastElement(file.Filename);
  const size_t dot = filename.rfind('.');
  // Lower-cased from the last dot on: "a.b.PDF" gives ".pdf", and a name without a dot gives ""
  // and is refused.
  const std::string ext = dot == std::string::npos ? "" : utils::Lower(filename.substr(dot));
  if (ext != ".pdf") return Reply(res, "40", "Hanya dokumen dengan ekstensi .pdf yang diperbolehkan");
  try {
    CheckPdf(file.Bytes);
  } catch (const InvalidInput& e) {
    return Reply(res, "40", e.what());
  }
  Row doc = Row::object();
  const std::string nama = Trim(file.GetParam("nama_dokumen"));
  try {
    doc["id"] = NewUuid();
    doc["laporan_id"] = laporan_id;
    doc["kode_form"] = kode_form;
    doc["nama_dokumen"] = nama.empty() ? filename : nama;
    doc["file_path"] = "";  // keeps the column order; set once the file is written
    doc["file_nama_ojk"] = filename;
    doc["file_ext"] = ext;
    doc["file_size_byte"] = static_cast<int64_t>(file.Bytes.size());
    doc["created_at"] = JakartaStamp();
    // With form "F01" and file "Lap 1.pdf" the base name is "F01_Lap_1.pdf". The callback runs
    // once the file is written, and fetching the pool inside it makes a missing database count as
    // a row failure, which removes the file again.
    StoreDocument(docs_, laporan_id, StoredBaseName(kode_form + "_" + filename), file.Bytes,
                  [&](const std::string& stored) {
                    doc["file_path"] = stored;
                    store_.InsertDoc(*env_.Main(), doc);
                  });
  } catch (const std::exception& e) {
    const std::string cause = e.what();
    // The row's failure already names itself; anything before it is the file's.
    if (cause.starts_with("gagal mencatat dokumen ke database: ")) return Reply(res, "50", "G" + cause.substr(1));
    return Reply(res, "50", "Gagal menyimpan file ke disk: " + cause);
  }
  Reply(res, "00", "Dokumen PDF berhasil diunggah", std::move(doc));
}

void ReportRoutes::DeleteDoc(Request& req, Response& res) {
  const std::string id = req.Query("id");
  if (id.empty()) return Reply(res, "40", "Parameter id wajib diisi");
  try {
    DeleteDocument(env_, docs_, std::string(kind_.schema->doc_table), id);
    Reply(res, "00", "Dokumen PDF berhasil dihapus");
  } catch (const std::exception& e) {
    Reply(res, "50", Cause(e));
  }
}

// The plan relies on the text bytes held by `files`, so `files` must outlive it. Documents without
// a stored path are skipped. Entry names are built from form code and extension alone, so two PDFs
// of one form ask for the same name and can end up in duplicate_docs.
ArchivePlan ReportRoutes::Plan(const Row& report, const BuiltFiles& files) const {
  std::vector<utils::ArchiveEntry> texts;
  for (const auto& p : files.previews) texts.push_back({p.expected_file, p.file_content, {}});
  std::vector<ArchiveDoc> docs;
  auto it = report.find("dokumen_list");
  if (it != report.end())
    for (const auto& doc : *it) {
      const std::string stored = Text(doc, "file_path");
      if (stored.empty()) continue;
      docs.push_back({files.entry_name(Text(doc, "kode_form"), Text(doc, "file_ext")), stored,
                      Text(doc, "file_nama_ojk")});
    }
  return PlanArchive(docs_, std::move(texts), docs);
}

void ReportRoutes::GenerateTxt(Request& req, Response& res) {
  const std::string id = req.Query("id");
  if (id.empty()) return Reply(res, "40", "Parameter id wajib diisi");
  try {
    Row report;
    try {
      report = store_.Detail(*env_.Main(), id);
    } catch (const std::exception& e) {
      // Cause is applied here, while the database exception is still at hand; the outer handler
      // sees only an Error and passes its text on.
      throw Error("laporan tidak ditemukan: " + Cause(e));
    }
    const BuiltFiles files = kind_.build(report, BankCode(env_));
    const ArchivePlan plan = Plan(report, files);
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& p : files.previews) list.push_back(PreviewJson(p));
    // Built by hand because Reply writes just three members. Unreadable or doubled documents still
    // give "00" here, while DownloadZip refuses the same plan.
    json::OrderedJson o;
    o["responseCode"] = "00";
    o["responseDesc"] = kind_.txt_desc;
    o["responseData"] = list.empty() ? json::OrderedJson() : std::move(list);
    // The previews keep their list shape for the page; what would stop the archive rides beside.
    if (!plan.missing_docs.empty()) o["missing_docs"] = plan.missing_docs;
    if (!plan.duplicate_docs.empty()) o["duplicate_docs"] = plan.duplicate_docs;
    res.Send(200, "application/json", json::EncodeDocument(o));
  } catch (const std::exception& e) {
    Reply(res, "50", Cause(e));
  }
}

void ReportRoutes::DownloadZip(Request& req, Response& res) {
  const std::string id = req.Query("id");
  if (id.empty()) return PlainError(res, 400, "Parameter id wajib diisi");
  Row report;
  try {
    report = store_.Detail(*env_.Main(), id);
  } catch (const std::exception& e) {
    return PlainError(res, 500, "Gagal membuat berkas ZIP: laporan tidak ditemukan: " + Cause(e));
  }
  try {
    const BuiltFiles files = kind_.build(report, BankCode(env_));
    // For the kind "pkap" the run folder prefix is "pkap_zip_". `files` stays alive until the
    // archive has been sent.
    ReplyArchive(res, Plan(report, files), files.zip_name, kind_.doc_kind + "_zip_", "Gagal membuat berkas ZIP: ");
  } catch (const BadName& e) {
    // Caught first so that its message goes out without the ZIP prefix; GenerateTxt has no such
    // case and answers it as "50".
    PlainError(res, 500, e.what());
  } catch (const std::exception& e) {
    PlainError(res, 500, "Gagal membuat berkas ZIP: " + Cause(e));
  }
}

}  // namespace rovalt::events
