#pragma once
// The parser's own tree: plain heap nodes linked to parent and siblings, which
// the parser allocates and frees itself. Only the binding (libhtml) turns it
// into the system's document values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvar::html {

// One numbering of namespaces on both sides of the binding.
enum html_ns : std::uint8_t {
  ns_html = 0,
  ns_mathml = 1,
  ns_svg = 2,
  ns_xlink = 3,
  ns_xml = 4,
  ns_xmlns = 5,
  ns_default = 6,
};

enum class node_type : std::uint8_t { element_node = 0, text_node = 1, comment_node = 2 };

// Local names that the tree builder tests for. Elements carry the id of their
// local name whatever their namespace, because the searches of the tree
// builder compare local names only.
#define ZELVAR_HTML_TAGS(X)                                                            \
  X(a, "a") X(address, "address") X(annotation_xml, "annotation-xml") X(applet, "applet") \
  X(area, "area") X(article, "article") X(aside, "aside") X(b, "b") X(base, "base")       \
  X(basefont, "basefont") X(bgsound, "bgsound") X(big, "big") X(blockquote, "blockquote") \
  X(body, "body") X(br, "br") X(button, "button") X(caption, "caption")                   \
  X(center, "center") X(code, "code") X(col, "col") X(colgroup, "colgroup")               \
  X(command, "command") X(dd, "dd") X(desc, "desc") X(details, "details")                 \
  X(dialog, "dialog") X(dir, "dir") X(div, "div") X(dl, "dl") X(dt, "dt") X(em, "em")     \
  X(embed, "embed") X(fieldset, "fieldset") X(figcaption, "figcaption")                   \
  X(figure, "figure") X(font, "font") X(footer, "footer")                                 \
  X(foreignobject, "foreignObject") X(form, "form") X(frame, "frame")                     \
  X(frameset, "frameset") X(h1, "h1") X(h2, "h2") X(h3, "h3") X(h4, "h4") X(h5, "h5")     \
  X(h6, "h6") X(head, "head") X(header, "header") X(hgroup, "hgroup") X(hr, "hr")         \
  X(html, "html") X(i, "i") X(iframe, "iframe") X(image, "image") X(img, "img")           \
  X(input, "input") X(isindex, "isindex") X(keygen, "keygen") X(label, "label")           \
  X(li, "li") X(link, "link") X(listing, "listing") X(main, "main")                       \
  X(malignmark, "malignmark") X(marquee, "marquee") X(math, "math") X(menu, "menu")       \
  X(menuitem, "menuitem") X(meta, "meta") X(mglyph, "mglyph") X(mi, "mi") X(mn, "mn")     \
  X(mo, "mo") X(ms, "ms") X(mtext, "mtext") X(nav, "nav") X(nobr, "nobr")                 \
  X(noembed, "noembed") X(noframes, "noframes") X(noscript, "noscript")                   \
  X(object, "object") X(ol, "ol") X(optgroup, "optgroup") X(option, "option") X(p, "p")   \
  X(param, "param") X(plaintext, "plaintext") X(pre, "pre") X(rp, "rp") X(rt, "rt")       \
  X(ruby, "ruby") X(s, "s") X(script, "script") X(section, "section")                     \
  X(select, "select") X(small, "small") X(source, "source") X(span, "span")               \
  X(strike, "strike") X(strong, "strong") X(style, "style") X(sub, "sub")                 \
  X(summary, "summary") X(sup, "sup") X(svg, "svg") X(table, "table") X(tbody, "tbody")   \
  X(td, "td") X(template_, "template") X(textarea, "textarea") X(tfoot, "tfoot")          \
  X(th, "th") X(thead, "thead") X(title, "title") X(tr, "tr") X(track, "track")           \
  X(tt, "tt") X(u, "u") X(ul, "ul") X(var, "var") X(wbr, "wbr") X(xmp, "xmp")

enum class tag : std::uint16_t {
  other = 0,
#define ZELVAR_HTML_TAG_ENUM(id, text) id,
  ZELVAR_HTML_TAGS(ZELVAR_HTML_TAG_ENUM)
#undef ZELVAR_HTML_TAG_ENUM
      count
};

// The id of a local name (exact, case-sensitive), or tag::other.
tag tag_of(std::string_view local_name);

struct attribute {
  std::string name;
  std::string value;
  html_ns ns = ns_default;
};

// Attributes in the order in which they appeared in the tag.
using attribute_list = std::vector<attribute>;

struct node_pool;

struct html_node {
  node_type type = node_type::element_node;
  html_ns ns = ns_html;
  tag id = tag::other;
  // Set while the element is on the stack of open elements.
  bool open = false;
  html_node* parent = nullptr;
  html_node* prev = nullptr;
  html_node* next = nullptr;
  html_node* first_child = nullptr;
  html_node* last_child = nullptr;
  // Local name of an element, character data of a text or comment.
  std::string name;
  attribute_list attributes;
  // The block of storage the node came from, if any (see node_pool_scope).
  node_pool* pool = nullptr;

  bool is(tag t) const { return type == node_type::element_node && id == t; }
  bool is_html(tag t) const { return is(t) && ns == ns_html; }
};

// While a scope is alive, the nodes that this thread makes come from blocks of
// storage shared by one parse instead of one heap allocation each; a block
// goes back to the heap when its last node has been freed.
class node_pool_scope {
 public:
  node_pool_scope();
  ~node_pool_scope();
  node_pool_scope(const node_pool_scope&) = delete;
  node_pool_scope& operator=(const node_pool_scope&) = delete;

 private:
  node_pool* pool_;
  node_pool* outer_;
};

html_node* new_element(std::string name, html_ns ns, attribute_list attributes = {});
// As above, with the id of the name already known.
html_node* new_element(std::string name, html_ns ns, attribute_list attributes, tag id);
html_node* new_text(std::string_view data);
html_node* new_comment(std::string data);

// Frees the node, its attributes and all its descendants (no recursion, so
// depth does not matter). The node must already be detached or a root.
void free_node_tree(html_node* node);

void add_child_node(html_node* parent, html_node* child);
// Inserts child immediately before reference, which must be a child of parent.
void insert_child_node(html_node* parent, html_node* child, html_node* reference);
void remove_last_child_node(html_node* parent);
// Unlinks the node from its parent and siblings; its subtree stays with it.
void detach(html_node* node);

bool attribute_name_in_list(std::string_view name, const attribute_list& list);
std::optional<std::string> get_attribute_value(std::string_view name, const attribute_list& list);
void remove_attribute(std::string_view name, attribute_list& list);
void append_attribute(std::string name, std::string value, html_ns ns, attribute_list& list);
// Whether every name and value pair of each list occurs in the other.
bool same_attributes(const attribute_list& a, const attribute_list& b);

}  // namespace zelvar::html
