// The text change that tests of anchored objects and notifiers pass along;
// the text store defines the real one.
#ifndef SCX_TESTS_SUPPORT_TEXTCHANGE_H
#define SCX_TESTS_SUPPORT_TEXTCHANGE_H

namespace scx {

struct CTextChange {
  int delta = 0;
};

}  // namespace scx

#endif
