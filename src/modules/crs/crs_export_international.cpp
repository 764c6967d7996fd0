// The international deliverable: one message of the version 3.0 layout over the year's included
// foreign accounts. Everything the message would carry wrongly (no residence, a birth date that
// is not a date, a missing or repeated document reference) refuses the whole export with the
// account to fix, because a delivered message cannot be taken back.

#include <memory>
#include <optional>
#include <unordered_set>

#include "modules/common/export_work.h"
#include "modules/crs/crs_checks.h"
#include "modules/crs/crs_codes.h"
#include "modules/crs/crs_service.h"
#include "modules/crs/crs_values.h"
#include "modules/crs/crs_xml.h"
#include "pkg/utils/strings.h"

namespace rovalt::crs {

namespace {

constexpr std::string_view kRootOpen =
    "<CRS_OECD xmlns=\"urn:oecd:ties:crs:v3\" xmlns:crs=\"urn:oecd:ties:crs:v3\" "
    "xmlns:stf=\"urn:oecd:ties:crsstf:v5\" version=\"3.0\">";
constexpr size_t kNamedAccounts = 5;

// The included accounts without a residence, counted over the whole year before any other
// refusal: staff fill them in at once rather than one export at a time.
class MissingResidence {
 public:
  void Count(const CrsInternasionalItem& r) {
    if (!utils::TrimSpace(r.res_country_code).empty()) return;
    if (missing_ < kNamedAccounts) {
      if (missing_) named_ += ", ";
      named_ += r.nomor_rekening;
    }
    ++missing_;
  }
  bool any() const { return missing_ != 0; }
  void Require() const {
    if (missing_)
      throw InvalidInput("negara domisili pajak belum diisi: " + std::to_string(missing_) +
                         " rekening (" + named_ + ")");
  }

 private:
  size_t missing_ = 0;
  std::string named_;
};

// A stored birth date that may be written: empty (left out) or a real YYYY-MM-DD.
void CheckedBirthDate(const std::string& account, const std::string& value) {
  if (!value.empty() && !IsIsoDate(value))
    throw InvalidInput("tanggal lahir tidak valid (YYYY-MM-DD) pada rekening " + account + ": " +
                       value);
}

class DocRefIds {
 public:
  void Take(const std::string& id) {
    if (id.empty() || !seen_.insert(id).second) throw InvalidInput("DocRefId ganda: " + id);
  }

 private:
  std::unordered_set<std::string> seen_;
};

void DocSpec(pugi::xml_node parent, const std::string& doc_ref_id) {
  pugi::xml_node d = XmlRecord::Group(parent, "crs:DocSpec");
  XmlRecord::Text(d, "stf:DocTypeIndic", "OECD1");
  XmlRecord::Text(d, "stf:DocRefId", doc_ref_id);
}

void Address(pugi::xml_node parent, const std::string& country, const std::string& free) {
  pugi::xml_node a = XmlRecord::Group(parent, "crs:Address");
  XmlRecord::Text(a, "crs:CountryCode", DefaultStr(country, "ID"));
  XmlRecord::Text(a, "crs:AddressFree", DefaultStr(free, "-"));
}

// A tax identifier, with its issuer when one is known.
void TaxId(pugi::xml_node parent, const char* name, const std::string& value,
           const std::string& issued_by) {
  if (value.empty()) return;
  pugi::xml_node t = XmlRecord::Text(parent, name, value);
  if (!issued_by.empty()) XmlRecord::Attr(t, "issuedBy", issued_by);
}

void BirthInfo(pugi::xml_node parent, const std::string& date, const std::string& city) {
  if (date.empty() && city.empty()) return;
  pugi::xml_node b = XmlRecord::Group(parent, "crs:BirthInfo");
  XmlRecord::TextIfAny(b, "crs:BirthDate", date);
  XmlRecord::TextIfAny(b, "crs:City", city);
}

void Holder(pugi::xml_node report, const CrsInternasionalItem& r) {
  pugi::xml_node holder = XmlRecord::Group(report, "crs:AccountHolder");
  const std::string residence(utils::TrimSpace(r.res_country_code));
  const std::string issuer = DefaultStr(r.tin_issued_by, residence);
  const std::string self_cert = DefaultStr(r.self_cert_holder, "CRS902");
  if (utils::EqualFold(r.jenis_pemegang_rekening, "ENTITAS")) {
    pugi::xml_node o = XmlRecord::Group(holder, "crs:Organisation");
    XmlRecord::Text(o, "crs:ResCountryCode", residence);
    TaxId(o, "crs:IN", r.tin, issuer);
    XmlRecord::Text(o, "crs:Name", r.nama_pemegang_rek);
    Address(o, r.country_code, r.alamat);
    XmlRecord::Text(holder, "crs:AcctHolderType", DefaultStr(r.acct_holder_type, "CRS103"));
  } else {
    pugi::xml_node i = XmlRecord::Group(holder, "crs:Individual");
    XmlRecord::Text(i, "crs:ResCountryCode", residence);
    TaxId(i, "crs:TIN", r.tin, issuer);
    pugi::xml_node n = XmlRecord::Group(i, "crs:Name");
    XmlRecord::Text(n, "crs:FirstName", DefaultStr(r.nama_depan, r.nama_pemegang_rek));
    XmlRecord::Text(n, "crs:LastName", DefaultStr(r.nama_belakang, r.nama_pemegang_rek));
    Address(i, r.country_code, r.alamat);
    BirthInfo(i, r.tgl_lahir, r.tempat_lahir);
  }
  XmlRecord::Text(holder, "crs:SelfCert", self_cert);
}

void ControllingPerson(pugi::xml_node report, const CrsControllingPerson& p) {
  pugi::xml_node cp = XmlRecord::Group(report, "crs:ControllingPerson");
  pugi::xml_node i = XmlRecord::Group(cp, "crs:Individual");
  const std::string country = DefaultStr(p.kode_negara_cp, "ID");
  XmlRecord::Text(i, "crs:ResCountryCode", country);
  TaxId(i, "crs:TIN", p.npwp_tin_cp, country);
  const SplitNameResult name = SplitName(p.nama_cp);
  pugi::xml_node n = XmlRecord::Group(i, "crs:Name");
  XmlRecord::Text(n, "crs:FirstName", name.first);
  XmlRecord::Text(n, "crs:LastName", name.last);
  Address(i, p.kode_negara_cp, p.alamat_domisili_cp);
  BirthInfo(i, p.tgl_lahir_cp, p.tempat_lahir_cp);
  XmlRecord::Text(cp, "crs:CtrlgPersonType", DefaultStr(p.role_cp, "CRS801"));
  XmlRecord::Text(cp, "crs:SelfCert", DefaultStr(p.self_cert_cp, "CRS1002"));
}

// The stored DECIMAL text of an included row's two amounts, so the message carries the digits
// of the table and not a binary float's rendering of them.
struct StoredAmounts {
  std::string saldo, bunga;
};

// What would make an account's report wrong, in the order the report meets it, so the first
// account to fix is named as the message would have found it.
// Every code is checked as Holder, ControllingPerson and AccountReport write it (with the same
// defaults), so a value the receiver's schema refuses never leaves.
void CheckAccount(const CrsInternasionalItem& r, DocRefIds& ids) {
  const std::string& acct = r.nomor_rekening;
  ids.Take(r.doc_ref_id);
  // Any letter case decides the organisation; the kind itself is not written.
  const std::string kind = utils::Upper(DefaultStr(r.jenis_pemegang_rekening, "INDIVIDUAL"));
  if (!IsCode(CodeList::kHolderKind, kind))
    RequireCode(CodeList::kHolderKind, "JenisPemegangRekening", acct, r.jenis_pemegang_rekening);
  const bool entity = kind == "ENTITAS";
  const std::string residence(utils::TrimSpace(r.res_country_code));
  RequireCode(CodeList::kCountry, "ResCountryCode", acct, residence);
  const std::string issuer = DefaultStr(r.tin_issued_by, residence);
  if (!r.tin.empty()) RequireCode(CodeList::kCountry, "issuedBy", acct, issuer);
  RequireCode(CodeList::kCountry, "CountryCode", acct, DefaultStr(r.country_code, "ID"));
  if (entity) {
    RequireCode(CodeList::kAcctHolderType, "AcctHolderType", acct, DefaultStr(r.acct_holder_type, "CRS103"));
  } else {
    CheckedBirthDate(acct, r.tgl_lahir);
  }
  RequireCode(CodeList::kHolderSelfCert, "SelfCert", acct, DefaultStr(r.self_cert_holder, "CRS902"));
  for (const CrsControllingPerson& p : r.pengendali_entitas) {
    const std::string country = DefaultStr(p.kode_negara_cp, "ID");
    RequireCode(CodeList::kCountry, "KodeNegaraCP", acct, country);
    CheckedBirthDate(acct, p.tgl_lahir_cp);
    RequireCode(CodeList::kPersonRole, "CtrlgPersonType", acct, DefaultStr(p.role_cp, "CRS801"));
    RequireCode(CodeList::kPersonSelfCert, "SelfCert", acct, DefaultStr(p.self_cert_cp, "CRS1002"));
  }
  RequireCode(CodeList::kCurrency, "currCode", acct, DefaultStr(r.mata_uang, "IDR"));
  RequireCode(CodeList::kDueDiligence, "DDProcedure", acct, DefaultStr(r.dd_procedure, "CRS1201"));
  RequireCode(CodeList::kAccountType, "AccountType", acct, DefaultStr(r.account_type, "CRS1100"));
}

void AccountReport(std::string& out, const CrsInternasionalItem& r, const StoredAmounts& amounts) {
  XmlRecord rec("crs:AccountReport");
  pugi::xml_node a = rec.root();
  DocSpec(a, r.doc_ref_id);
  pugi::xml_node num = XmlRecord::Text(a, "crs:AccountNumber", r.nomor_rekening);
  XmlRecord::Attr(num, "AcctNumberType", "OECD605");
  XmlRecord::Attr(num, "ClosedAccount", r.closed_account ? "true" : "false");
  XmlRecord::Attr(num, "DormantAccount", r.dormant_account ? "true" : "false");
  Holder(a, r);
  for (const CrsControllingPerson& p : r.pengendali_entitas) ControllingPerson(a, p);
  const std::string curr = DefaultStr(r.mata_uang, "IDR");
  pugi::xml_node bal = XmlRecord::Text(a, "crs:AccountBalance", amounts.saldo);
  XmlRecord::Attr(bal, "currCode", curr);
  if (parseSen(amounts.bunga) > 0) {
    pugi::xml_node pay = XmlRecord::Group(a, "crs:Payment");
    XmlRecord::Text(pay, "crs:Type", "CRS502");
    pugi::xml_node amt = XmlRecord::Text(pay, "crs:PaymentAmnt", amounts.bunga);
    XmlRecord::Attr(amt, "currCode", curr);
  }
  XmlRecord::Text(a, "crs:DDProcedure", DefaultStr(r.dd_procedure, "CRS1201"));
  XmlRecord::Text(a, "crs:AccountType", DefaultStr(r.account_type, "CRS1100"));
  if (r.is_joint_account) {
    pugi::xml_node j = XmlRecord::Group(a, "crs:JointAccount");
    XmlRecord::Text(j, "crs:NumberOfHolders",
                    std::to_string(r.joint_account_count < 2 ? 2 : r.joint_account_count));
  }
  rec.AppendTo(out, 3);
}

// All the message needs besides its timestamp, read and checked before its first byte: the
// account reports wait in a work file, so a year is never held whole.
struct InternationalBody {
  std::string tahun, urutan, npwp, nama_lk, alamat_lk, message_ref, fi_ref;
  service::ExportWork work;
  std::optional<RecordFile> records;
  int64_t accounts = 0;
};

// Each included row of the year in the listing's order, checked and written as the database
// sends it. A refusal names the account to fix as a check over the whole list would: a missing
// residence anywhere first, else the first account that fails its check.
void WriteBody(CrsService& svc, const Context& ctx, InternationalBody& b) {
  DocRefIds ids;
  ids.Take(b.fi_ref);
  MissingResidence missing;
  std::optional<InvalidInput> refused;
  RecordFile& records = *b.records;
  std::unique_ptr<InternasionalRows> rows = svc.OpenInternasional(ctx, b.tahun);
  CrsInternasionalItem r;
  while (rows->Next(r)) {
    if (!r.is_included) continue;
    missing.Count(r);
    // Once the export is refused, only the count of missing residences still matters.
    if (missing.any() || refused) continue;
    try {
      CheckAccount(r, ids);
    } catch (const InvalidInput& e) {
      refused.emplace(e);
      continue;
    }
    const StoredAmounts amounts =
        !rows->stored_saldo().empty()
            ? StoredAmounts{rows->stored_saldo(), rows->stored_bunga()}
            : StoredAmounts{AmountText(r.saldo_atau_nilai), AmountText(r.bunga)};
    AccountReport(records.text(), r, amounts);
    records.Pass();
    ++b.accounts;
  }
  missing.Require();
  if (refused) throw *refused;
  records.Close();
}

void WriteInternationalXml(const InternationalBody& in, const DocumentSink& sink) {
  DocumentOut doc(sink);
  std::string& out = doc.text();
  xml_out::Declaration(out);
  xml_out::OpenLine(out, 0, kRootOpen);
  {
    XmlRecord message("crs:MessageSpec");
    pugi::xml_node m = message.root();
    XmlRecord::Text(m, "crs:SendingCompanyIN", in.npwp);
    XmlRecord::Text(m, "crs:TransmittingCountry", "ID");
    XmlRecord::Text(m, "crs:ReceivingCountry", "ID");
    XmlRecord::Text(m, "crs:MessageType", "CRS");
    XmlRecord::Text(m, "crs:MessageRefId", in.message_ref);
    XmlRecord::Text(m, "crs:MessageTypeIndic", "CRS701");
    XmlRecord::Text(m, "crs:ReportingPeriod", in.tahun + "-12-31");
    XmlRecord::Text(m, "crs:Timestamp", formatTimestampNow());
    message.AppendTo(out, 1);
  }
  xml_out::OpenLine(out, 1, "<crs:CrsBody>");
  {
    XmlRecord fi("crs:ReportingFI");
    pugi::xml_node f = fi.root();
    XmlRecord::Text(f, "crs:ResCountryCode", "ID");
    pugi::xml_node id = XmlRecord::Text(f, "crs:IN", in.npwp);
    XmlRecord::Attr(id, "issuedBy", "ID");
    XmlRecord::Text(f, "crs:Name", DefaultStr(in.nama_lk, "PT BPR"));
    Address(f, "ID", in.alamat_lk);
    DocSpec(f, in.fi_ref);
    fi.AppendTo(out, 2);
  }
  if (in.accounts == 0) {
    xml_out::EmptyLine(out, 2, "crs:ReportingGroup");
  } else {
    xml_out::OpenLine(out, 2, "<crs:ReportingGroup>");
    if (!in.records->CopyInto(doc)) return;
    xml_out::CloseLine(out, 2, "crs:ReportingGroup");
  }
  xml_out::CloseLine(out, 1, "crs:CrsBody");
  xml_out::CloseLine(out, 0, "CRS_OECD", true);
  doc.Flush(true);
}

}  // namespace

ExportDocument CrsService::ExportInternasionalXML(const Context& ctx, const std::string& tahun_raw,
                                                  const std::string& urutan_raw) {
  auto in = std::make_shared<InternationalBody>();
  in->tahun = CheckTahun(tahun_raw);
  in->urutan = CheckUrutan(urutan_raw);
  const CrsConfig cfg = GetConfig(ctx);
  RequireNpwp(cfg);
  in->npwp = cfg.npwp_lk_pelapor;
  in->nama_lk = cfg.nama_lk_pelapor;
  in->alamat_lk = cfg.alamat_lk;
  in->message_ref = "ID" + in->tahun + in->npwp + in->urutan;
  in->fi_ref = in->message_ref + "-FI";
  std::string name = "CRS_INTL_v3_" + in->npwp + "_" + in->tahun + "_" + in->urutan + ".xml";
  // Owner-only and removed with the document: the reports hold customers' identities.
  in->work = service::ExportWork::Create("crs_intl_");
  in->records.emplace(in->work.dir() + "/reports.xml", name);
  WriteBody(*this, ctx, *in);
  return {std::move(name), [in = std::shared_ptr<const InternationalBody>(std::move(in))](
                               const DocumentSink& sink) { WriteInternationalXml(*in, sink); }};
}

}  // namespace rovalt::crs
