#include "modules/slik/slik_module.h"

#include "modules/slik/slik_segments.h"

namespace rovalt::slik {

void SlikModule::RegisterRoutes(http::Router& api) {
  api.Group("/slik", [this](http::Router& r) {
    for (const SlikRoute& route : kSlikRoutes) {
      auto fn = route.handle;
      SlikHandler* h = &handler;
      r.Handle(route.method, route.path,
               [h, fn](http::Request& q, http::Response& s) { (h->*fn)(q, s); },
               SlikUploadBound(fn));
    }
    pipeline::MountSlikHitungRoutes(r, hitung);
    // Eight registrations per editable segment; each closure holds its table and keys.
    SlikHandler* h = &handler;
    for (const auto& [key, seg] : SegmentMap()) {
      const std::string base = "/" + key;
      for (const std::string& path : {base, base + "/"}) {
        r.Get(path, [h, seg](http::Request& q, http::Response& s) {
          h->handleSegmentGet(q, s, seg.Table, seg.PKs);
        });
        if (path == base)
          r.Get(base + "/distinct", [h, seg](http::Request& q, http::Response& s) {
            h->handleSegmentDistinct(q, s, seg.Table);
          });
      }
      for (const std::string& path : {base, base + "/"})
        r.Post(path, [h, seg](http::Request& q, http::Response& s) {
          h->handleSegmentPost(q, s, seg.Table, seg.PKs);
        });
      for (const std::string& path : {base, base + "/"})
        r.Delete(path, [h, seg](http::Request& q, http::Response& s) {
          h->handleSegmentDelete(q, s, seg.Table, seg.PKs);
        });
      r.Get(base + "/export", [h, seg](http::Request& q, http::Response& s) {
        h->handleSegmentExport(q, s, seg.Table, seg.PKs);
      });
    }
  });
}

}  // namespace rovalt::slik
