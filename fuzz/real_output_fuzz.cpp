// Real output of arbitrary bit patterns, widths and fraction digits: the
// writers must give the reference's text (an independent computation in
// exact integer arithmetic), fields at least as wide as asked, and fraction
// digits that the rules refuse must raise ExcepFracDigits.  Where the
// runtime computes on the x87, the writers of the software extended type
// must give the same text and raise the same errors.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "exceptions/exception_codes.h"
#include "frames/floating_point.h"
#include "files/file_record.h"
#include "output/real_fixed.h"
#include "output/real_float.h"
#include "output/write_statements.h"
#include "reference_real.h"
#include "support/byte_reader.h"
#include "support/catch.h"
#include "support/fuzz_stack.h"
#if KZRT_FUZZ_SOFT_EXTENDED
#include "support/soft_real_writers.h"
#endif

namespace {

// A string target over an area that every item reuses (clearing 40000 bytes
// for each item cost more than the item).
class Target {
 public:
  Target() : area_(Area()) {
    file_.mode = rt::kModeWrite;
    file_.flags = rt::kFlagStringTarget;
    file_.handle = -1;
    file_.bufferSize = static_cast<uint32_t>(area_.size());
    file_.remaining = static_cast<int32_t>(area_.size());
    file_.cursor = area_.data();
  }
  rt::FileRecord* File() { return &file_; }
  std::string Text() const {
    return std::string(reinterpret_cast<const char*>(area_.data()), area_.size() - static_cast<size_t>(file_.remaining));
  }

 private:
  static std::vector<uint8_t>& Area() {
    static std::vector<uint8_t> area(40000);
    return area;
  }

  std::vector<uint8_t>& area_;
  rt::FileRecord file_{};
};

std::string Show(const std::string& s) { return s.size() > 300 ? s.substr(0, 300) + "..." : s; }

// The writers of one form of the extended type.
struct Writers {
  void (*floatForm)(rt::FileRecord* file, int32_t width, double value);
  void (*fixedForm)(rt::FileRecord* file, int32_t fractionDigits, int32_t width, double value);
};

// One item written by `writers`: what it raised, and its text in *written.
test::Caught Write(const Writers& writers, bool fixed, int32_t fractionDigits, int32_t width, double value,
                   std::string* written) {
  Target target;
  test::Caught caught = test::Protect([&] {
    if (fixed)
      writers.fixedForm(target.File(), fractionDigits, width, value);
    else
      writers.floatForm(target.File(), width, value);
  });
  *written = target.Text();
  return caught;
}

void One(fuzz::ByteReader& in) {
  uint64_t bits = in.Long();
  double value = std::bit_cast<double>(bits);
  bool fixed = in.Byte() & 1;
  // Widths mostly from -8 to 55 (the float form's digits end at 25), one in
  // eight from -8 to 503 or about the largest one (a wide fixed field is
  // mostly the spaces in front, and costs as much as its width), and
  // fraction digits from -8 to 247: the edges and well beyond them.
  int32_t width = static_cast<int32_t>(in.Below(512));
  if (width < 448) {
    width = width % 64 - 8;
  } else {
    width = static_cast<int32_t>(in.Below(512)) - 8;
    if (width == 503) width = rt::kMaxFieldWidth - 4 + static_cast<int32_t>(in.Below(8));
  }
  int32_t fractionDigits = static_cast<int32_t>(in.Below(256)) - 8;
  std::string written;
  test::Caught caught = Write({rt::WriteRealFloat, rt::WriteRealFixed}, fixed, fractionDigits, width, value, &written);
  const char* form = fixed ? "fixed" : "float";
  auto bitsShown = static_cast<unsigned long long>(bits);
#if KZRT_FUZZ_SOFT_EXTENDED
  std::string softWritten;
  test::Caught softCaught = Write({fuzz::SoftWriteRealFloat, fuzz::SoftWriteRealFixed}, fixed, fractionDigits, width,
                                  value, &softWritten);
  if (softWritten != written || softCaught.taken != caught.taken || softCaught.code != caught.code)
    fuzz::Fail("%s %016llx fd %d width %d: [%s] (%d) with the software extended type, [%s] (%d) on the x87", form,
               bitsShown, fractionDigits, width, Show(softWritten).c_str(), softCaught.code, Show(written).c_str(),
               caught.code);
#endif
  if (width < 0 || width > rt::kMaxFieldWidth) {
    if (!caught.taken || caught.code != rt::ExcepTotalWidth)
      fuzz::Fail("%s %016llx width %d: not refused (%d)", form, bitsShown, width, caught.code);
    return;
  }
  if (fixed && (fractionDigits < 0 || (width != 0 && fractionDigits > width))) {
    if (!caught.taken || caught.code != rt::ExcepFracDigits)
      fuzz::Fail("fixed %016llx fd %d width %d: not refused (%d)", bitsShown, fractionDigits, width, caught.code);
    return;
  }
  if (caught.taken) fuzz::Fail("%s %016llx fd %d width %d: raised %d", form, bitsShown, fractionDigits, width, caught.code);
  if (!fixed) {
    std::string expected = realtest::ReferenceFloat(width, value);
    if (written != expected)
      fuzz::Fail("float %016llx width %d: [%s], the reference gives [%s]", bitsShown, width, Show(written).c_str(),
                 Show(expected).c_str());
    if (written.size() < static_cast<size_t>(rt::kMinFloatWidth))
      fuzz::Fail("float %016llx width %d: %zu characters", bitsShown, width, written.size());
    return;
  }
  std::string expected = realtest::ReferenceFixed(fractionDigits, width, value);
  if (written != expected)
    fuzz::Fail("fixed %016llx fd %d width %d: [%s], the reference gives [%s]", static_cast<unsigned long long>(bits),
               fractionDigits, width, Show(written).c_str(), Show(expected).c_str());
  if (static_cast<int32_t>(written.size()) < width)
    fuzz::Fail("fixed %016llx fd %d width %d: %zu characters", static_cast<unsigned long long>(bits),
               fractionDigits, width, written.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  fuzz::ByteReader in(data, size);
  fuzz::OnFuzzStack([&] {
    if (!started) {
      rt::InitFloatingPoint();  // as in a program that writes reals: faults unmasked
      started = true;
    }
    for (int k = 0; k < 16 && !in.Empty(); ++k) One(in);
  });
  return 0;
}
