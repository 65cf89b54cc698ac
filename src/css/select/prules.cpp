#include "css/select/prules.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <set>

#include "base/keyword.h"
#include "css/select/match.h"

namespace zelvar::styledom::prules {
namespace {

namespace sel = css::selector;

thread_local std::uint64_t tried = 0;

std::string lower_local(const sel::name_type& n) {
  if (auto any = std::get_if<sel::nt::any_namespace>(&n)) return keyword::ascii_lower(any->local);
  return keyword::ascii_lower(xmlname::local_name(std::get<sel::nt::name>(n).name));
}

prules_named& bucket_for(prules& index, const sel::type_selector& t) {
  auto by_ns = [&](const sel::namespace_& ns) -> prules_named& {
    if (std::holds_alternative<sel::ns::any>(ns)) return index.rules_ns_any;
    if (std::holds_alternative<sel::ns::none>(ns)) return index.rules_ns_none;
    return index.rules_ns[std::get<sel::ns::xmlns>(ns).uri];
  };
  if (auto u = std::get_if<sel::ts::universal>(&t)) return by_ns(u->ns);
  if (auto el = std::get_if<sel::ts::element>(&t)) {
    if (std::holds_alternative<sel::nt::any_namespace>(el->name)) return index.rules_ns_any;
    if (auto ns = xmlname::namespace_of(std::get<sel::nt::name>(el->name).name)) return index.rules_ns[*ns];
    return index.rules_ns_none;
  }
  return index.rules_ns_any;
}

// Adds `id` to the set under `key`, making the set when new.
void index_under(string_map<sparse_set>& by_name, std::string_view key, rule_id id) {
  auto it = by_name.find(key);
  if (it == by_name.end()) it = by_name.emplace(std::string(key), sparse_set{}).first;
  it->second.insert(id);
}

void file_rule(prules& index, const sel::selector& s, pdeclarations list) {
  const sel::compound& subject = s.s0.chain.front();
  prules_named& bucket = bucket_for(index, subject.type);
  const match::ancestor_names ancestors = match::required_ancestor_names(s.s0);
  const bool independent = match::sibling_independent(s);
  bool settled = false;
  if (auto u = std::get_if<sel::ts::universal>(&subject.type)) settled = std::holds_alternative<sel::ns::any>(u->ns);
  if (auto el = std::get_if<sel::ts::element>(&subject.type))
    if (auto any = std::get_if<sel::nt::any_namespace>(&el->name))
      settled = std::none_of(any->local.begin(), any->local.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  const auto make = [&](pdeclarations& l) { return rule{s, std::move(l), ancestors, independent, settled}; };
  std::vector<std::string_view> names, ids;
  std::optional<std::string> attribute;
  const std::string* lang_range = nullptr;
  for (const auto& simple : subject.simples) {
    if (auto pc = std::get_if<sel::pseudo_class>(&simple))
      if (auto l = std::get_if<sel::pc::lang>(pc); l && !lang_range) lang_range = &l->range;
    if (auto cl = std::get_if<sel::sm::classes>(&simple))
      for (const auto& c : cl->names) names.push_back(c.name);
    if (auto i = std::get_if<sel::sm::id>(&simple)) ids.push_back(i->value);
    if (auto a = std::get_if<sel::attribute>(&simple); a && !attribute) attribute = lower_local(a->name);
  }
  if (auto el = std::get_if<sel::ts::element>(&subject.type)) {
    named_rules& named = bucket.rules_named[lower_local(el->name)];
    const auto id = static_cast<rule_id>(named.rules.size());
    named.rules.push_back(make(list));
    // Any one class the rule requires is enough to find it by; so is its id.
    if (!names.empty())
      index_under(named.by_class, names.front(), id);
    else if (!ids.empty())
      index_under(named.by_id, ids.front(), id);
    else if (attribute)
      index_under(named.by_attribute, *attribute, id);
    else
      named.plain.insert(id);
    return;
  }
  auto& other = bucket.rules_other;
  // One id names the rule well enough; classes go first, as before ids.
  auto& by_name = names.empty() ? other.id_rule_index : other.class_rule_index;
  if (names.empty()) names.assign(ids.begin(), ids.begin() + (ids.empty() ? 0 : 1));
  if (names.empty()) {
    const auto id = static_cast<rule_id>(other.non_class_rules.size());
    other.non_class_rules.push_back(make(list));
    if (attribute) {
      index_under(other.non_class_by_attribute, *attribute, id);
    } else if (lang_range) {
      auto& by_lang = other.non_class_by_lang;
      auto it = std::find_if(by_lang.begin(), by_lang.end(), [&](const auto& e) { return e.first == *lang_range; });
      if (it == by_lang.end()) it = by_lang.insert(by_lang.end(), {*lang_range, sparse_set{}});
      it->second.insert(id);
    } else {
      other.non_class_plain.insert(id);
    }
    return;
  }
  const auto id = static_cast<rule_id>(other.indirect_rules.size());
  other.indirect_rules.push_back(make(list));
  for (auto n : names) index_under(by_name, n, id);
}

// The declaration lists of the matching rules, by pseudo-element list, in
// the order the rules were tried; they are ordered by weight once, at the
// end, so that an element matched by n rules costs one sort, not n merges.
struct pending {
  pseudo_list pseudo_elements;
  std::vector<const pdeclarations*> lists;
  std::uint64_t last_match = 0;
};

// A lookup's working lists. Every element of a document is looked up, so a
// thread keeps one set between lookups and an element allocates only the
// lists it hands back; a lookup started while another runs gets its own.
struct lookup_buffers {
  // The groups of this lookup are the first `used`; the ones after are kept
  // from earlier lookups for their lists' room, so that an element's match
  // allocates no list of its own.
  std::vector<pending> found;
  std::size_t used = 0;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> scratch;
  std::vector<const sparse_set*> chosen_sets;
  std::vector<std::string_view> ids, classes, attributes;
  std::vector<std::string> lowered;
};

class buffers_lease {
 public:
  buffers_lease() : held_(spare_ ? std::move(spare_) : std::make_unique<lookup_buffers>()) {
    held_->used = 0;
    held_->ids.clear();
    held_->classes.clear();
    held_->attributes.clear();
    held_->lowered.clear();
  }
  ~buffers_lease() {
    if (!spare_) spare_ = std::move(held_);
  }
  buffers_lease(const buffers_lease&) = delete;
  buffers_lease& operator=(const buffers_lease&) = delete;
  lookup_buffers& operator*() const { return *held_; }

 private:
  static thread_local std::unique_ptr<lookup_buffers> spare_;
  std::unique_ptr<lookup_buffers> held_;
};
thread_local std::unique_ptr<lookup_buffers> buffers_lease::spare_;

struct lookup {
  const dom::element_ref& e;
  match::context ctx;
  match::relation_memo* memo;
  const match::ancestor_filter* ancestors;
  lookup_buffers& buffers;
  std::vector<pending>& found = buffers.found;
  std::size_t& used = buffers.used;
  std::uint64_t matches = 0;
  bool sibling_dependent = false;

  void match_rule(const rule& r) {
    ++tried;
    if (!r.sibling_independent) sibling_dependent = true;
    const sel::compound& subject = r.sel.s0.chain.front();
    // A rule filed under the element's own name needs no second look at it.
    const auto type_matches = [&] {
      if (r.type_settled_when_lower && name_is_lower) return true;
      const auto* el = std::get_if<sel::ts::element>(&subject.type);
      const auto* exact = el != nullptr ? std::get_if<sel::nt::name>(&el->name) : nullptr;
      return (exact != nullptr && xmlname::equal(exact->name, name)) || match::match_type_selector(subject.type, e);
    };
    if (!type_matches() ||
        (ancestors != nullptr && !match::may_match_ancestors(*ancestors, r.ancestors)) ||
        !match::match_compound(subject.simples, nullptr, &ctx, e) || !match::match_relations(r.sel.s0, nullptr, e, memo))
      return;
    const auto end = found.begin() + static_cast<std::ptrdiff_t>(used);
    auto it = std::find_if(found.begin(), end,
                           [&](const pending& g) { return g.pseudo_elements == r.sel.pseudo_elements; });
    if (it == end) {
      if (used < found.size()) {
        it->pseudo_elements = r.sel.pseudo_elements;
        it->lists.clear();
      } else {
        it = found.insert(found.end(), pending{r.sel.pseudo_elements, {}, 0});
        // An element matches a handful of rules per group; growing the list
        // one doubling at a time cost more than the spare room.
        it->lists.reserve(8);
      }
      ++used;
    }
    it->lists.push_back(&r.decls);
    it->last_match = ++matches;
  }

  // The element's name, ids, class words and lower-cased attribute names,
  // found once for every bucket.
  xmlname::xmlname name;
  bool name_is_lower = false;
  std::vector<std::string_view>& ids = buffers.ids;
  std::vector<std::string_view>& classes = buffers.classes;
  // Names already in lower case (nearly all) are viewed where they are
  // interned; only the others are lowered into `lowered`.
  std::vector<std::string_view>& attributes = buffers.attributes;
  std::vector<std::string>& lowered = buffers.lowered;
  void read_names() {
    const std::string_view own = xmlname::local_name(name);
    name_is_lower = std::none_of(own.begin(), own.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    dom::any_attribute(e, [&](xmlname::xmlname n, const std::string&) {
      const std::string_view local = xmlname::local_name(n);
      if (std::none_of(local.begin(), local.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        attributes.push_back(local);
      else
        lowered.push_back(keyword::ascii_lower(local));
      return false;
    });
    attributes.insert(attributes.end(), lowered.begin(), lowered.end());
    for (auto name : {xmlname::xmlname_id, xmlname::xmlname_xml_id})
      if (const std::string* v = dom::find_attribute_value(e, name)) ids.push_back(*v);
    if (const std::string* list = dom::find_attribute_value(e, xmlname::xmlname_class)) {
      const std::string_view v = *list;
      for (std::size_t i = 0; i < v.size();) {
        while (i < v.size() && sel::is_selector_space(v[i])) ++i;
        std::size_t j = i;
        while (j < v.size() && !sel::is_selector_space(v[j])) ++j;
        if (j > i) classes.push_back(v.substr(i, j - i));
        i = j;
      }
    }
  }

  // Tries the rules of `rules` whose ids are in `plain` or in a set the
  // element's ids, classes, attribute names or language lead to, each once,
  // in ascending id.
  void try_indexed(const std::vector<rule>& rules, const sparse_set* plain, const string_map<sparse_set>& by_id,
                   const string_map<sparse_set>& by_class, const string_map<sparse_set>& by_attribute,
                   const std::vector<std::pair<std::string, sparse_set>>* by_lang = nullptr) {
    std::vector<const sparse_set*>& chosen = buffers.chosen_sets;
    chosen.clear();
    if (plain != nullptr && !plain->blocks.empty()) chosen.push_back(plain);
    const auto choose = [&](const string_map<sparse_set>& by_name, const std::vector<std::string_view>& keys) {
      if (!by_name.empty())
        for (std::string_view v : keys)
          if (auto it = by_name.find(v); it != by_name.end()) chosen.push_back(&it->second);
    };
    choose(by_attribute, attributes);
    choose(by_id, ids);
    choose(by_class, classes);
    // The test :lang() itself makes, on the language matching reads.
    if (by_lang != nullptr && ctx.context_lang)
      for (const auto& [range, set] : *by_lang)
        if (match::lang_in_range(*ctx.context_lang, range)) chosen.push_back(&set);
    const auto try_block = [&](std::uint32_t block, std::uint64_t bits) {
      while (bits) {
        const int bit = std::countr_zero(bits);
        bits &= bits - 1;
        match_rule(rules[block * 64 + static_cast<std::uint32_t>(bit)]);
      }
    };
    // One set is already in ascending order, each rule once.
    if (chosen.size() == 1) {
      for (const auto& [block, bits] : chosen.front()->blocks) try_block(block, bits);
      return;
    }
    std::vector<std::pair<std::uint32_t, std::uint64_t>>& sets = buffers.scratch;
    sets.clear();
    for (const sparse_set* set : chosen) sets.insert(sets.end(), set->blocks.begin(), set->blocks.end());
    // The union, in ascending rule id: each rule once however many of the
    // element's classes lead to it.
    std::sort(sets.begin(), sets.end());
    for (std::size_t k = 0; k < sets.size();) {
      const std::uint32_t block = sets[k].first;
      std::uint64_t bits = 0;
      for (; k < sets.size() && sets[k].first == block; ++k) bits |= sets[k].second;
      try_block(block, bits);
    }
  }

  void named_rules(const prules_named& bucket, std::string_view key) {
    if (auto it = bucket.rules_named.find(key); it != bucket.rules_named.end())
      try_indexed(it->second.rules, &it->second.plain, it->second.by_id, it->second.by_class,
                  it->second.by_attribute);
    const prules0_with_class_index& other = bucket.rules_other;
    static const string_map<sparse_set> none;
    try_indexed(other.indirect_rules, nullptr, other.id_rule_index, other.class_rule_index, none);
    try_indexed(other.non_class_rules, &other.non_class_plain, none, none, other.non_class_by_attribute,
                &other.non_class_by_lang);
  }
};

}  // namespace

std::uint64_t rules_tried() { return tried; }
void reset_rules_tried() { tried = 0; }

void sparse_set::insert(rule_id id) {
  const auto block = static_cast<std::uint32_t>(id) / 64;
  const std::uint64_t bit = std::uint64_t{1} << (static_cast<std::uint32_t>(id) % 64);
  auto it = std::lower_bound(blocks.begin(), blocks.end(), block,
                             [](const auto& b, std::uint32_t k) { return b.first < k; });
  if (it != blocks.end() && it->first == block) {
    it->second |= bit;
  } else {
    blocks.insert(it, {block, bit});
  }
}

pdeclarations merge_pdeclarations(const pdeclarations& stored, const pdeclarations& added) {
  pdeclarations out;
  out.reserve(stored.size() + added.size());
  std::size_t i = 0, j = 0;
  while (i < stored.size() && j < added.size()) {
    if (stored[i].weight < added[j].weight) {
      out.push_back(stored[i++]);
    } else if (added[j].weight < stored[i].weight) {
      out.push_back(added[j++]);
    } else {
      // A run of equal weight on both sides: the stored ones, then the
      // added ones that are not already among them.
      const double w = stored[i].weight;
      const std::size_t run = i;
      while (i < stored.size() && stored[i].weight == w) out.push_back(stored[i++]);
      for (; j < added.size() && added[j].weight == w; ++j) {
        const bool same = std::any_of(stored.begin() + static_cast<std::ptrdiff_t>(run),
                                      stored.begin() + static_cast<std::ptrdiff_t>(i),
                                      [&](const pdeclaration& p) { return p.decl == added[j].decl; });
        if (!same) out.push_back(added[j]);
      }
    }
  }
  out.insert(out.end(), stored.begin() + static_cast<std::ptrdiff_t>(i), stored.end());
  out.insert(out.end(), added.begin() + static_cast<std::ptrdiff_t>(j), added.end());
  return out;
}

pdeclarations merge_all_pdeclarations(const std::vector<const pdeclarations*>& lists) {
  if (lists.size() == 1) return *lists.front();
  struct entry {
    const pdeclaration* d;
    std::size_t list;
  };
  std::vector<entry> all;
  std::size_t total = 0;
  for (const auto* l : lists) total += l->size();
  all.reserve(total);
  for (std::size_t k = 0; k < lists.size(); ++k)
    for (const auto& d : *lists[k]) all.push_back({&d, k});
  // Stable: between equal weights the earlier list, then list order.
  std::stable_sort(all.begin(), all.end(), [](const entry& a, const entry& b) { return a.d->weight < b.d->weight; });
  pdeclarations out;
  out.reserve(total);
  // A run of one weight drops every declaration equal to one of an earlier
  // list in the run; long runs (past the clamped source index) look their
  // declarations up in an ordered set instead of scanning the run.
  const auto by_decl = [](const entry& a, const entry& b) { return a.d->decl < b.d->decl; };
  for (std::size_t i = 0; i < all.size();) {
    std::size_t j = i;
    while (j < all.size() && all[j].d->weight == all[i].d->weight) ++j;
    if (j - i <= 16) {
      for (std::size_t k = i; k < j; ++k) {
        bool dropped = false;
        for (std::size_t m = i; m < k && !dropped; ++m)
          dropped = all[m].list < all[k].list && all[m].d->decl == all[k].d->decl;
        if (!dropped) out.push_back(*all[k].d);
      }
    } else {
      // The first list each distinct declaration of the run came from.
      std::set<entry, decltype(by_decl)> first(by_decl);
      for (std::size_t k = i; k < j; ++k) {
        auto [it, inserted] = first.insert(all[k]);
        if (inserted || !(it->list < all[k].list) || !(it->d->decl == all[k].d->decl)) out.push_back(*all[k].d);
      }
    }
    i = j;
  }
  return out;
}

// Stands in for the property table's select_and_sort until that lands: the
// same typing and weighing, through the typed properties built so far.
pdeclarations typed_declarations(const css::specific& s, const css::declarations& list) {
  pdeclarations out;
  for (const auto& d : list) {
    auto typed = css::property::parse_property(d.prop_name, d.value);
    if (!typed) continue;
    out.push_back(
        pdeclaration{std::move(*typed), css::declaration_weight(css::origin_priority(d.origin, d.important), s, d.index)});
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.weight < b.weight; });
  return out;
}

prules build(const sel::rules& tree) {
  prules index;
  for (const auto& [s, entry] : tree)
    file_rule(index, s, typed_declarations(sel::specificity(s), sel::merged_declarations(entry)));
  return index;
}

decls element_rules(const dom::element_ref& e, const prules& index, decls initial) {
  return element_rules(e, index, std::move(initial), dom::element_lang(e));
}

void element_rule_lists_into(const dom::element_ref& e, const prules& index, std::optional<std::string> lang,
                             match::relation_memo* memo, const match::ancestor_filter* ancestors,
                             bool* sibling_dependent, matched_lists& out) {
  const buffers_lease lease;
  const match::relation_memo_loan loan(memo);
  lookup l{.e = e,
           .ctx = match::context{std::move(lang)},
           .memo = memo,
           .ancestors = ancestors,
           .buffers = *lease,
           .name = dom::element_name(e)};
  l.read_names();
  const xmlname::xmlname name = l.name;
  // Names already in lower case, nearly all, are looked up where they are
  // interned.
  const std::string_view own = xmlname::local_name(name);
  const std::string lowered = l.name_is_lower ? std::string() : keyword::ascii_lower(own);
  const std::string_view key = l.name_is_lower ? own : std::string_view(lowered);
  l.named_rules(index.rules_ns_any, key);
  if (auto ns = xmlname::namespace_of(name)) {
    if (auto it = index.rules_ns.find(*ns); it != index.rules_ns.end()) l.named_rules(it->second, key);
  } else {
    l.named_rules(index.rules_ns_none, key);
  }
  // The group touched last comes first, as if each match had moved its
  // group to the front.
  const auto groups_end = l.found.begin() + static_cast<std::ptrdiff_t>(l.used);
  if (l.used > 1)
    std::stable_sort(l.found.begin(), groups_end,
                     [](const auto& a, const auto& b) { return a.last_match > b.last_match; });
  if (sibling_dependent != nullptr) *sibling_dependent = l.sibling_dependent;
  // Copied, not moved: the groups keep their room for the next lookup, and
  // the caller's entries theirs.
  out.resize(l.used);
  for (std::size_t k = 0; k < l.used; ++k) {
    out[k].first = l.found[k].pseudo_elements;
    out[k].second.assign(l.found[k].lists.begin(), l.found[k].lists.end());
  }
}

matched_lists element_rule_lists(const dom::element_ref& e, const prules& index, std::optional<std::string> lang,
                                 match::relation_memo* memo, const match::ancestor_filter* ancestors,
                                 bool* sibling_dependent) {
  matched_lists out;
  element_rule_lists_into(e, index, std::move(lang), memo, ancestors, sibling_dependent, out);
  return out;
}

decls element_rules(const dom::element_ref& e, const prules& index, decls initial, std::optional<std::string> lang) {
  matched_lists found = element_rule_lists(e, index, std::move(lang));
  // Untouched initial groups keep their order behind the matched ones.
  decls out;
  out.reserve(found.size() + initial.size());
  for (auto& group : found) {
    // Named, not bound: older compilers refuse lambdas that capture bindings.
    auto& pseudo = group.first;
    auto& matched = group.second;
    auto held = std::find_if(initial.begin(), initial.end(), [&](const auto& g) { return g.first == pseudo; });
    std::vector<const pdeclarations*> lists;
    lists.reserve(matched.size() + 1);
    if (held != initial.end()) lists.push_back(&held->second);
    lists.insert(lists.end(), matched.begin(), matched.end());
    out.emplace_back(std::move(pseudo), merge_all_pdeclarations(lists));
    if (held != initial.end()) initial.erase(held);
  }
  for (auto& g : initial) out.push_back(std::move(g));
  return out;
}

}  // namespace zelvar::styledom::prules
