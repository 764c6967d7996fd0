#include "http/http_types.h"

#include <algorithm>
#include <cctype>

namespace rovalt::http {

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](unsigned char x, unsigned char y) {
                                        return std::tolower(x) < std::tolower(y);
                                      });
}

std::string Headers::Get(std::string_view name) const {
  // lower_bound, not find: of several values the first one added is the one meant.
  std::string key(name);
  auto it = map_.lower_bound(key);
  return it == map_.end() || map_.key_comp()(key, it->first) ? std::string() : it->second;
}

bool Headers::Has(std::string_view name) const { return map_.count(std::string(name)) > 0; }

std::vector<std::string> Headers::GetAll(std::string_view name) const {
  std::vector<std::string> out;
  auto [b, e] = map_.equal_range(std::string(name));
  for (auto it = b; it != e; ++it) out.push_back(it->second);
  return out;
}

void Headers::Set(std::string_view name, std::string_view value) {
  std::string key(name);
  map_.erase(key);
  map_.emplace(std::move(key), std::string(value));
}

void Headers::Add(std::string_view name, std::string_view value) {
  // Equal names keep the order in which they were added.
  map_.emplace(std::string(name), std::string(value));
}

void Headers::Remove(std::string_view name) { map_.erase(std::string(name)); }

std::string Request::Param(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

std::string Request::Query(const std::string& name) const {
  auto it = query_params.lower_bound(name);
  return it == query_params.end() || it->first != name ? std::string() : it->second;
}

bool Request::HasQuery(const std::string& name) const { return query_params.count(name) > 0; }

}  // namespace rovalt::http
