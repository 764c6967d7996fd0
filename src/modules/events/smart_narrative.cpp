/*
 * Answers POST requests for suggested narrative texts under two route prefixes. Generate reduces
 * the module, topic, form code and context values to one group name, then picks the entries of
 * kNarrativeTexts with that group. Marks in those texts are replaced by the bank name, the unit
 * and the person concerned before the reply is sent. No request leaves state behind, since the
 * part keeps only its environment.
 */
#include <string_view>

#include "modules/events/events_module.h"
#include "modules/events/smart_narrative_texts.h"
#include "pkg/utils/strings.h"

namespace rovalt::events {
namespace {

using http::Request;
using http::Response;

// The non-blank trimmed text member `key` of the form's values, else `fallback`.
std::string ContextText(const json::Json& ctx, const char* key, const std::string& fallback) {
  // A member that is not a string, such as a number, counts as missing and does not fail the
  // request.
  const auto it = ctx.find(key);
  if (it == ctx.end() || !it->is_string()) return fallback;
  std::string v = Trim(it->get<std::string>());
  return v.empty() ? fallback : v;
}

// The search resumes after the inserted value, so a value that itself contains the mark cannot
// loop. The mark must not be empty, as it would match at every position.
std::string Fill(std::string text, std::string_view mark, const std::string& value) {
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
  return text;
}

// The incident rule: a topic of the first three rules decides; otherwise the code's last two
// characters do, so a code such as KL010 is no network disruption merely for holding "01".
std::string InsidentalGroup(const std::string& topic, const std::string& code) {
  if (topic == "gangguan_it" || topic == "core_banking") return "INS_1";
  if (topic == "pengurus" || topic == "direksi_komisaris") return "INS_2";
  if (topic == "kantor_kas" || topic == "relokasi") return "INS_3";
  // The length test keeps size() - 2 from wrapping on a short code. KL001 ends in 01 and gives
  // INS_1, while KL010 ends in 10 and falls to INS_4.
  const std::string tail = code.size() >= 2 ? code.substr(code.size() - 2) : code;
  if (tail == "01") return "INS_1";
  if (tail == "02") return "INS_2";
  if (tail == "03") return "INS_3";
  return "INS_4";
}

// An empty or unknown topic lands in SAFT_C. Topics must arrive in lower case, as Generate passes
// them.
std::string SaftGroup(const std::string& topic) {
  if (topic == "kredit_fiktif" || topic == "kredit_topengan") return "SAFT_A";
  if (topic == "pemindahbukuan" || topic == "otorisasi_sistem") return "SAFT_B";
  return "SAFT_C";
}

class NarrativePart : public EventPart {
 public:
  explicit NarrativePart(const EventEnv& env) : env_(env) {}
  void EnsureTables() override {}

  void RegisterRoutes(http::Router& api) override {
    // The handlers capture `this`, so the part must outlive the router.
    for (const char* prefix : {"/v1/smart-narrative", "/smart-narrative"})
      api.Group(prefix, [this](http::Router& r) { r.Post("/generate", [this](Request& q, Response& s) { Generate(q, s); }); });
  }

 private:
  void Generate(Request& q, Response& s) {
    std::string modul, form, topic;
    json::Json ctx = json::Json::object();
    try {
      const json::Json body = ParseObject(q.body);
      modul = TextMember(body, "modul");
      form = TextMember(body, "kode_form");
      topic = TextMember(body, "topic");
      // The result is dropped, so the value of `gaya` has no effect on the suggestions.
      TextMember(body, "gaya");
      const auto it = body.find("context_data");
      // A null `context_data` counts as absent; a list or a plain value is refused with code 40.
      if (it != body.end() && !it->is_null()) {
        if (!it->is_object()) throw InvalidInput("context_data harus berupa objek");
        ctx = *it;
      }
    } catch (const std::exception& e) {
      return Reply(s, "40", std::string("Format request tidak valid: ") + e.what());
    }
    // The pool may be null here and is passed to BankName as it is.
    db::PoolPtr main = env_.pool ? env_.pool->GetMain() : nullptr;
    std::string main_name = env_.MainName();
    if (main_name.empty()) main_name = "rovalt_bpr";
    const std::string bank = BankName(env_, main, main_name);
    const std::string mod = NormalizeKind(modul), code = NormalizeKind(form);
    const std::string tpc = utils::Lower(Trim(topic));

    // Unit and pelaku are set only for SAFT. In other groups they stay empty, so their marks would
    // be replaced by nothing.
    std::string group, unit, pelaku;
    if (mod == "SAFT") {
      group = SaftGroup(tpc);
      const std::string name = ContextText(ctx, "nama_pelaku", "");
      // The name is tested before the prefix is added, since "Sdr. " alone would hide that it is
      // missing.
      pelaku = name.empty() ? "staf operasional/teller" : "Sdr. " + name;
      unit = ContextText(ctx, "divisi_unit_kerja", "Kantor Cabang / Unit Pelayanan Kas");
    } else if (mod == "INSIDENTAL" || mod == "PMDK") {
      // Without a deciding topic or a code, the default KL001 leads to INS_1.
      group = InsidentalGroup(tpc, ContextText(ctx, "sandi_laporan", "KL001"));
    } else if (mod == "PKAP" || mod == "EKAP") {
      group = "PKAP";
    } else if (mod == "LSF") {
      // A form code without texts still succeeds, with an empty suggestion list.
      group = "LSF_" + code;
    } else {
      return Reply(s, "50",
                   "Gagal menghasilkan narasi cerdas: modul pelaporan '" + modul +
                       "' belum didukung oleh Smart Narrative Engine");
    }

    json::OrderedJson list = json::OrderedJson::array();
    for (size_t i = 0; i < kNarrativeTextCount; ++i) {
      const NarrativeText& t = kNarrativeTexts[i];
      // The loop runs on after a match because several entries may share a group; they keep their
      // table order.
      if (group != t.group) continue;
      json::OrderedJson one;
      one["field_key"] = t.key;
      one["field_label"] = t.label;
      one["suggested_text"] = Fill(Fill(Fill(t.text, "{bank}", bank), "{unit}", unit), "{pelaku}", pelaku);
      list.push_back(std::move(one));
    }
    json::OrderedJson o;
    o["success"] = true;
    // Module and form code are returned in normalized form, not as sent.
    o["modul"] = mod;
    o["kode_form"] = code;
    o["bank_name"] = bank;
    o["suggestions"] = std::move(list);
    Reply(s, "00", "Sukses menghasilkan saran narasi standar POJK", std::move(o));
  }

  EventEnv env_;
};

}  // namespace

std::unique_ptr<EventPart> MakeNarrativePart(const EventEnv& env) { return std::make_unique<NarrativePart>(env); }

}  // namespace rovalt::events
