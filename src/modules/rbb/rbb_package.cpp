// The package run: the report's forms read into the pure layout and checks, written into a run
// folder of its own, then archived beside the package folder.
#include "modules/rbb/rbb_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>

#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_names.h"
#include "modules/rbb/rbb_rows.h"
#include "modules/rbb/rbb_values.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/run_folder.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/upload_util.h"

namespace rovalt::rbb {
namespace fs = std::filesystem;
namespace {

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }

// The cast to unsigned char matters because std::tolower is undefined for a negative value, which
// a plain char can hold for bytes above 127.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The run's local date and time, the package folder's name.
std::string PackageFolderName() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the caller's own struct, so runs on several threads don't share the static
  // buffer that std::localtime uses. A run at 09:05:07 on 31 January 2025 gives "20250131_090507".
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &tm);
  return buf;
}

// Header, then each record, LF-separated, cut once the preview has reached the limit.
std::string PreviewOf(std::string_view file) {
  std::string out;
  bool cut = false;
  size_t pos = 0;
  while (pos < file.size()) {
    size_t end = file.find("\r\n", pos);
    // A last record without CRLF runs to the end of the file; pos then passes the size and the
    // loop ends.
    if (end == std::string_view::npos) end = file.size();
    // The limit is tested before a record is added, so the preview holds whole records and can
    // exceed the limit by up to one record plus the notice.
    if (out.size() >= kPreviewLimit) {
      if (!cut) out += "... (pratinjau dipotong, unduh ZIP untuk isi lengkap)\n";
      cut = true;
    } else {
      out.append(file.substr(pos, end - pos)).append("\n");
    }
    pos = end + 2;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Every row of the form's table by ascending id, lower-case names, NULL as "".
VozavRows ReadRows(db::Pool& pool, const std::string& qualified) {
  VozavRows rows;
  // The table name goes into the SQL as plain text, so it must come from a checked prefix;
  // GenerateTxtFolder runs CheckPrefix before it builds the name with FormTable.
  const db::ResultSet rs = pool.Query("SELECT * FROM " + qualified + " ORDER BY id ASC");
  std::vector<std::string> names;
  for (const auto& c : rs.columns) names.push_back(Lower(c.name));
  for (const auto& r : rs.rows) {
    VozavRow row;
    // The loop stops at the shorter of the two lists, so a short row just lacks its last columns.
    // Names that differ only in case share one key, and the later column wins.
    for (size_t i = 0; i < names.size() && i < r.size(); ++i) row[names[i]] = r[i].value_or("");
    rows.push_back(std::move(row));
  }
  return rows;
}

// The stored file of a recorded path, when it is one of ours and is there.
std::string StoredPdf(const std::optional<std::string>& recorded) {
  if (!recorded || !Lower(*recorded).ends_with(".pdf")) return "";
  const std::string name = cleanUploadPath(*recorded);
  // The accepted pattern has no slash or backslash, so the join below stays directly inside the
  // upload folder. A recorded "/uploads/pdf/abc_form0101_17.pdf" becomes "abc_form0101_17.pdf" and
  // passes.
  if (!IsStoredPdfName(name)) return "";
  const fs::path file = fs::path(utils::GetPdfUploadDir()) / name;
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link or a directory with a matching name counts
  // as no stored file.
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  return file.string();
}

// Divides by 1024 and keeps two decimals: 1536 bytes give "1.50".
std::string SizeKb(int64_t bytes) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(bytes) / 1024.0);
  return buf;
}

// Removes a failed run's folder when the scope ends without Keep().
struct FolderGuard {
  fs::path dir;
  bool keep = false;
  ~FolderGuard() {
    if (keep || dir.empty()) return;
    // The error_code overload keeps remove_all from throwing on a file system error; an exception
    // leaving this destructor would end the process.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

}  // namespace

void Normalize(GenerateTxtRequest& r) {
  // Upper-casing comes first because the code is later compared exactly with kKodeReb, which
  // decides how the period is read.
  r.kode_laporan = utils::Upper(utils::TrimSpace(r.kode_laporan));
  if (r.kode_laporan.empty()) r.kode_laporan = std::string(kKodeRbb);
  if (r.jenis_laporan.empty()) r.jenis_laporan = "0";
  // An explicit kode_surat wins, then no_surat, then no_surat_alt.
  if (r.kode_surat.empty()) r.kode_surat = !r.no_surat.empty() ? r.no_surat : r.no_surat_alt;
}

// Fills the request from the registered report and changes nothing when the prefix is empty or
// invalid, there is no pool, the lookup throws or no report is found. It must run before
// GenerateTxtFolder, which normalizes its own copy of the request.
void ApplyRegisterDefaults(RbbService& svc, const Context& ctx, GenerateTxtRequest& r) {
  const std::string prefix = Trim(r.prefix_table);
  if (prefix.empty() || !IsValidPrefix(prefix) || !svc.Pool()) return;
  std::optional<RbbReport> rep;
  try {
    // The code narrows the lookup only when the request gave one; otherwise an empty code is
    // passed and the report found supplies it.
    rep = svc.FindReport(ctx, prefix, r.has_kode ? r.kode_laporan : "");
  } catch (const std::exception& e) {
    logger::Get()->warn("register laporan {} tidak terbaca: {}", prefix, e.what());
    return;
  }
  if (!rep) return;
  if (!r.has_kode) r.kode_laporan = rep->kode_laporan;
  if (Trim(r.periode).empty()) r.periode = rep->periode;
  // The register's own kind, letter and capital are the report's; a request's are defaults.
  if (!Trim(rep->jenis_pelaporan).empty()) r.jenis_laporan = Trim(rep->jenis_pelaporan);
  // The register's letter replaces the request's even when it is empty. Both alternates are
  // cleared with it, or Normalize would put the request's number back into an empty kode_surat.
  r.kode_surat = rep->nomor_surat;
  r.no_surat.clear();
  r.no_surat_alt.clear();
  r.modal_inti = rep->modal_inti;
}

json::OrderedJson ToJson(const GenerateTxtResult& r) {
  json::OrderedJson files = json::OrderedJson::array();
  for (const auto& f : r.files) {
    json::OrderedJson o;
    o["filename"] = f.filename;
    o["formCode"] = f.form_code;
    o["preview"] = f.preview;
    o["isPdf"] = f.is_pdf;
    // Text files are recorded with size 0, so their entries carry no "size" key.
    if (f.size != 0) o["size"] = f.size;
    files.push_back(std::move(o));
  }
  json::OrderedJson o;
  o["zipPath"] = r.zip_path;
  // The same name is sent under two spellings of the key, so both must stay in step.
  o["zipFilename"] = r.zip_filename;
  o["zipFileName"] = r.zip_filename;
  o["totalTxt"] = r.total_txt;
  o["totalPdf"] = r.total_pdf;
  o["filesCount"] = static_cast<int64_t>(r.file_names.size());
  o["fileNames"] = r.file_names;
  o["files"] = std::move(files);
  o["validations"] = ToJson(r.validations);
  o["tempBaseDir"] = r.temp_base_dir;
  o["downloadUrl"] = "/rbb/download-zip?file=" + r.zip_filename;
  return o;
}

// Takes the request by value, so normalizing leaves the caller's copy alone. A form that can't be
// read or written is logged and the run goes on, while a bad request, a failed folder or a failed
// archive throws.
GenerateTxtResult GenerateTxtFolder(RbbService& svc, const Context& ctx, GenerateTxtRequest r) {
  Normalize(r);
  if (Trim(r.periode).empty()) throw Error("periode pelaporan wajib diisi");
  const bool reb = r.kode_laporan == kKodeReb;
  const PeriodeDates dates = normalizePeriodeDates(Trim(r.periode), reb);
  std::string bank = Trim(r.sandi_bank);
  if (bank.empty()) bank = svc.lookupSandiBank(ctx);
  // Every part of a file name is checked before anything touches the disk.
  const VozavNameValues names = CheckVozavNameValues(r.kode_laporan, bank, dates.compact, r.jenis_laporan);
  // An empty prefix is allowed: no form then has a table, and the text forms are still written,
  // without rows.
  const std::string prefix = Trim(r.prefix_table);
  if (!prefix.empty()) CheckPrefix(prefix);
  const db::PoolPtr pool = svc.Pool();
  const std::string reporting = svc.GetDbNamePelaporan();

  // The sweep comes before this run's folder is made, so it can't touch that folder.
  utils::SweepRunFolders(kRbbRunPrefix);
  // From here on, an exception removes the whole run folder through the guard's destructor.
  FolderGuard run{utils::MakeRunFolder(kRbbRunPrefix)};
  const std::string package_name = PackageFolderName();
  const fs::path package = run.dir / package_name;
  if (::mkdir(package.c_str(), 0700) != 0)
    throw Error("gagal membuat direktori paket: " + std::string(std::strerror(errno)));

  // Collects what the loop reads, form by form, for the checks that ValidateReportData makes once
  // the loop is done.
  VozavReportData data;
  data.kode_laporan = r.kode_laporan;
  data.sandi_bank = names.sandi_bank;
  data.jenis_laporan = names.jenis_laporan;
  data.kode_surat = r.kode_surat;
  data.modal_inti = r.modal_inti;
  const VozavHeaderValues header{names.sandi_bank, dates.dashed, names.kode_laporan, names.jenis_laporan,
                                 r.kode_surat, r.modal_inti};

  GenerateTxtResult out;
  for (const FormMeta& form : FormsFor(names.kode_laporan)) {
    // Runs once per form, so a throw here stops between two files and the guard clears the folder.
    ctx.Check();
    const bool exists = !prefix.empty() && pool &&
                        svc.tableExists(ctx, reporting, ReportTableName(prefix, form.table_name));
    const std::string qualified =
        exists ? FormTable(reporting, prefix, form.code, names.kode_laporan) : std::string();
    const std::string portal = BuildVozavFilename(names.kode_laporan, form.code, names.jenis_laporan,
                                                  dates.compact, form.is_pdf, names.sandi_bank);
    if (form.is_pdf) {
      // The -1 stands for no usable PDF and stays when no path is recorded, the stored file isn't
      // found or its size can't be read.
      data.pdf_sizes[form.code] = -1;
      std::optional<std::string> recorded;
      if (exists) {
        try {
          // Only the row with the highest id counts, so a later upload replaces earlier ones.
          auto rs = pool->Query("SELECT path FROM " + qualified + " ORDER BY id DESC LIMIT 1");
          if (!rs.rows.empty() && !rs.rows[0].empty()) recorded = rs.rows[0][0];
        } catch (const std::exception& e) {
          logger::Get()->warn("path PDF form {} tidak terbaca: {}", form.code, e.what());
        }
      }
      const std::string source = StoredPdf(recorded);
      if (source.empty()) continue;
      std::error_code ec;
      const auto size = static_cast<int64_t>(fs::file_size(source, ec));
      if (ec) continue;
      data.pdf_sizes[form.code] = size;
      if (const std::string err = copyFile(source, (package / portal).string()); !err.empty()) {
        logger::Get()->warn("PDF form {} tidak tersalin: {}", form.code, err);
        continue;
      }
      // The lists and totals grow only after the copy succeeds. Reading *recorded below is valid
      // because StoredPdf returns an empty path when nothing is recorded, and that case has
      // already been skipped.
      out.file_names.push_back(portal);
      out.files.push_back({portal, form.code,
                           "[Dokumen PDF Form " + form.code + " — " + form.name + "]\nNama Berkas VOZAV: " +
                               portal + "\nSumber: " + *recorded + "\nUkuran: " + SizeKb(size) + " KB",
                           true, size});
      logger::Get()->info("✅ [RBB] Berhasil menyertakan PDF {}", portal);
      ++out.total_pdf;
      continue;
    }

    VozavRows rows;
    if (exists) {
      try {
        // The schema call comes before the read, and both share one try: if either throws, rows
        // stays empty and the form is still written.
        svc.ensureTableSchema(ctx, reporting, ReportTableName(prefix, form.table_name), form.table_name);
        rows = ReadRows(*pool, qualified);
      } catch (const std::exception& e) {
        logger::Get()->warn("data form {} tidak terbaca: {}", form.code, e.what());
      }
    }
    VozavFooter footer;
    if (form.has_footer && !prefix.empty() && pool) {
      try {
        const FooterTexts f = GetFooter(svc, ctx, prefix, form.code);
        footer = {f.alasan, f.strategi};
      } catch (const std::exception& e) {
        logger::Get()->warn("footer form {} tidak terbaca: {}", form.code, e.what());
      }
      // The entry is stored even when the footer couldn't be read, and is then empty. It is absent
      // only when the form has no footer, or there is no prefix or pool.
      data.footers[form.code] = footer;
    }
    // The text must be built before the next statement, which moves rows away.
    const std::string text = BuildVozavFile(header, form, rows, footer);
    data.rows[form.code] = std::move(rows);
    // A failed write leaves the form out of the file lists, but its rows are already in data and
    // are still validated.
    if (const std::string err = utils::WriteChecked((package / portal).string(), text); !err.empty()) {
      logger::Get()->error("❌ Gagal membuat file TXT {}: {}", portal, err);
      continue;
    }
    out.file_names.push_back(portal);
    out.files.push_back({portal, form.code, PreviewOf(text), false, 0});
    ++out.total_txt;
  }

  out.validations = ValidateReportData(data);
  out.zip_filename = BuildVozavZipName(names.kode_laporan, dates.compact, package_name);
  // The archive lies beside the package folder, not in it, so it can't pack itself.
  const fs::path zip = run.dir / out.zip_filename;
  try {
    createZipFromFolder(package.string(), zip.string());
  } catch (const std::exception& e) {
    throw Wrap("gagal membuat zip VOZAV", e);
  }
  out.zip_path = zip.string();
  out.temp_base_dir = run.dir.string();
  // Set last, once the archive exists; an exception at any earlier point still removes the folder.
  run.keep = true;
  return out;
}

// Strips one leading slash, then one "uploads" and one "pdf" folder, each with either kind of
// slash. The order matters, and each part goes at most once: "pdf/pdf/x.pdf" becomes "pdf/x.pdf",
// which IsStoredPdfName then refuses.
std::string cleanUploadPath(std::string_view path) {
  auto drop = [&](std::string_view lead) {
    if (path.starts_with(lead)) path.remove_prefix(lead.size());
  };
  drop("/");
  if (path.starts_with("uploads/")) drop("uploads/");
  else drop("uploads\\");
  if (path.starts_with("pdf/")) drop("pdf/");
  else drop("pdf\\");
  return std::string(path);
}

bool IsStoredPdfName(std::string_view name) {
  // Static, so the pattern is compiled only on the first call.
  static const std::regex kName("^[A-Za-z0-9_]+_form[0-9]{4}_[0-9]+\\.pdf$");
  return std::regex_match(name.begin(), name.end(), kName);
}

// Returns an empty string on success and otherwise the cause, naming files without their folders.
std::string copyFile(const std::string& src, const std::string& dst) {
  // O_NOFOLLOW makes the open fail if the source has become a symbolic link since StoredPdf looked
  // at it.
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return "tidak dapat membuka " + fs::path(src).filename().string() + ": " + std::strerror(errno);
  const int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) {
    // The cause is saved before close, which may overwrite errno.
    const std::string cause = std::strerror(errno);
    ::close(in);
    return "tidak dapat membuat " + fs::path(dst).filename().string() + ": " + cause;
  }
  std::string err;
  std::vector<char> buf(1 << 20);
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = std::string("gagal membaca: ") + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    ssize_t done = 0;
    // A write may take fewer bytes than asked: if 4096 of 10000 are taken, the next call starts at
    // offset 4096 with 5904 left.
    while (done < n) {
      const ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        err = std::string("gagal menulis: ") + std::strerror(errno);
        break;
      }
      done += w;
    }
    // The break in the inner loop leaves only that loop, so a write error has to end the outer one
    // here.
    if (!err.empty()) break;
  }
  ::close(in);
  // Some file systems report a failed write only at close, so its result counts too; an earlier
  // error keeps its own message.
  if (::close(out) != 0 && err.empty()) err = std::string("gagal menutup: ") + std::strerror(errno);
  return err;
}

void createZipFromFolder(const std::string& folder, const std::string& zip_path) {
  std::vector<std::string> names;
  std::error_code ec;
  // Looks at the top level only and takes regular files. A read error ends the loop and is thrown
  // below, so a partly listed folder is never archived.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(it->path().filename().string());
  }
  if (ec) throw Error("gagal membaca folder paket: " + ec.message());
  // Directory order is unspecified; sorting gives the archive a stable order of entries.
  std::sort(names.begin(), names.end());
  std::vector<utils::ArchiveEntry> entries;
  for (const auto& n : names) entries.push_back({n, {}, (fs::path(folder) / n).string()});
  utils::ZipOptions opts;
  opts.dos_epoch_date = false;
  utils::ZipEntries(zip_path, entries, opts);
}

std::string newestFile(const std::vector<std::string>& paths) {
  struct Cand {
    std::string path;
    bool ok;
    fs::file_time_type t;
  };
  std::vector<Cand> c;
  for (const auto& p : paths) {
    std::error_code ec;
    const auto t = fs::last_write_time(p, ec);
    c.push_back({p, !ec, t});
  }
  std::sort(c.begin(), c.end(), [](const Cand& a, const Cand& b) {
    if (!a.ok || !b.ok) return a.path > b.path;
    return a.t > b.t;
  });
  return c.empty() ? "" : c.front().path;
}

std::string FindPackageZip(std::string_view file) {
  // The name must have the package form before any folder is searched.
  if (!IsVozavZipName(file)) return "";
  return utils::FindInRunFolders(kRbbRunPrefix, std::string(file));
}

std::string FindPackageZipByCode(std::string_view kode, std::string_view periode) {
  const std::string code = utils::Upper(utils::TrimSpace(kode));
  if (code != kKodeRbb && code != kKodeReb) return "";
  std::string per;
  for (char c : periode)
    if (c != '-') per += c;
  // With hyphens dropped, only digits may remain. An empty period passes and leads to a search by
  // code alone.
  if (!std::all_of(per.begin(), per.end(), [](char c) { return c >= '0' && c <= '9'; })) return "";
  std::vector<std::string> starts;
  // The prefixes run from narrow to wide. The period "2025-03-31" gives the code followed by
  // "_20250331", then "_202503", then "_" alone; a period of five digits or fewer skips the month
  // step.
  if (!per.empty()) starts.push_back(code + "_" + per);
  if (per.size() > 5) starts.push_back(code + "_" + per.substr(0, 6));
  starts.push_back(code + "_");
  const auto folders = utils::OwnRunFolders(kRbbRunPrefix);
  for (const auto& start : starts) {
    std::vector<std::string> found;
    for (const auto& dir : folders) {
      // Each folder has its own error code, so one that can't be read doesn't stop the search in
      // the others.
      std::error_code ec;
      for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        struct stat st {};
        if (name.starts_with(start) && IsVozavZipName(name) && ::lstat(it->path().c_str(), &st) == 0 &&
            S_ISREG(st.st_mode))
          found.push_back(it->path().string());
      }
    }
    // The first prefix with a match decides, so a newer package of another period can't displace
    // one for the period asked for.
    if (!found.empty()) return newestFile(found);
  }
  return "";
}

}  // namespace rovalt::rbb
