// Fuzzes typed frequency text under several locales, differentially: the double must be the exact
// decimal correctly rounded (as the C library rounds it), and the pair must be the exact value in
// 32.32 fixed point, consistent with the double.
#include <locale.h>

#include <QLocale>
#include <QString>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "config/frequency_pair.h"

namespace {

__extension__ using U128 = unsigned __int128;

const std::vector<QLocale>& Locales() {
  static const std::vector<QLocale> locales = {
      QLocale::c(),
      QLocale(QLocale::English, QLocale::UnitedStates),
      QLocale(QLocale::German, QLocale::Germany),      // "," decimal, "." groups
      QLocale(QLocale::French, QLocale::France),       // narrow no-break space groups
      QLocale(QLocale::German, QLocale::Switzerland),  // apostrophe groups
      QLocale(QLocale::Hindi, QLocale::India),         // 2-digit inner groups
      QLocale(QLocale::Arabic, QLocale::Egypt),        // Arabic-Indic digits and signs
      QLocale(QLocale::Persian, QLocale::Iran),        // Persian digits, its own minus
      QLocale(QLocale::Swedish, QLocale::Sweden),      // U+2212 minus
  };
  return locales;
}

double CLibraryDouble(const qtx::ExactDecimal& d) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (d.digits.empty()) return d.negative ? -0.0 : 0.0;
  // 0.DIGITS x 10^(exponent + digit count): another spelling of the same value.
  const std::string text = std::string(d.negative ? "-" : "") + "0." + d.digits + "e" +
                           std::to_string(d.exponent + static_cast<int64_t>(d.digits.size()));
  return strtod_l(text.c_str(), nullptr, c);
}

// floor(d) and the digits after the decimal point, for a positive d below 10^11.
struct Split {
  uint64_t whole = 0;
  std::string fraction;
};

std::optional<Split> SplitExact(const qtx::ExactDecimal& d) {
  Split split;
  if (d.digits.empty()) return split;
  const int64_t integerDigits = static_cast<int64_t>(d.digits.size()) + d.exponent;
  if (integerDigits > 11) return std::nullopt;
  // Far below 0.1: the leading fraction digit alone decides the range.
  if (integerDigits < -64) {
    split.fraction = "0";
    return split;
  }
  for (int64_t i = 0; i < integerDigits; ++i) {
    const auto at = static_cast<std::size_t>(i);
    split.whole = split.whole * 10 + (at < d.digits.size() ? d.digits[at] - '0' : 0);
  }
  if (integerDigits < 0) split.fraction.assign(static_cast<std::size_t>(-integerDigits), '0');
  if (integerDigits < static_cast<int64_t>(d.digits.size())) {
    split.fraction +=
        d.digits.substr(static_cast<std::size_t>(std::max<int64_t>(integerDigits, 0)));
  }
  return split;
}

// round_half_even(0.FRACTION x 2^32), or nothing where 28 digits cannot tell the rounding.
std::optional<uint64_t> FractionWord(const std::string& fraction) {
  constexpr std::size_t kDigits = 28;  // 10^28 x 2^32 fits 128 bits
  const std::size_t k = std::min(fraction.size(), kDigits);
  U128 f = 0;
  U128 scale = 1;
  for (std::size_t i = 0; i < k; ++i) {
    f = f * 10 + static_cast<unsigned>(fraction[i] - '0');
    scale *= 10;
  }
  const bool sticky = fraction.find_first_not_of('0', k) != std::string::npos;
  const U128 scaled = f << 32;
  const auto q = static_cast<uint64_t>(scaled / scale);
  const U128 r = scaled % scale;
  // The cut digits add less than 2^32 to the remainder at this scale.
  const U128 slack = sticky ? (U128{1} << 33) : 0;
  if (2 * r + slack < scale) return q;
  if (2 * r > scale + slack) return q + 1;
  if (!sticky) return 2 * r == scale ? q + (q & 1) : q;
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QLocale& locale = Locales()[data[0] % Locales().size()];
  QString text;
  if ((data[0] & 0x80) != 0) {
    // Raw UTF-16 code units, unpaired surrogates included.
    std::u16string units((size - 1) / 2, u'\0');
    std::memcpy(units.data(), data + 1, units.size() * sizeof(char16_t));
    text = QString::fromStdU16String(units);
  } else {
    text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                             static_cast<qsizetype>(size - 1));
  }

  const auto parsed = qtx::ParseFrequencyText(text, locale);
  const auto pair = qtx::FrequencyPairFromText(text, locale);
  if (!parsed) {
    FUZZ_CHECK(!pair);
    return 0;
  }
  const qtx::ExactDecimal& exact = parsed->exact;
  FUZZ_CHECK(exact.digits.find_first_not_of("0123456789") == std::string::npos);
  FUZZ_CHECK(exact.digits.empty() || (exact.digits.front() != '0' && exact.digits.back() != '0'));
  FUZZ_CHECK(!exact.digits.empty() || exact.exponent == 0);

  const double expected = CLibraryDouble(exact);
  FUZZ_CHECK(parsed->value == expected || (std::isnan(parsed->value) && std::isnan(expected)));
  FUZZ_CHECK(std::signbit(parsed->value) == std::signbit(expected));

  const std::optional<Split> split = exact.negative ? std::nullopt : SplitExact(exact);
  const bool exactInRange =
      split && !exact.digits.empty() && split->whole <= 1600000000 &&
      (split->whole >= 1 || (!split->fraction.empty() && split->fraction[0] == '9'));
  FUZZ_CHECK(qtx::InFrequencyRange(exact) == exactInRange);
  FUZZ_CHECK(pair.has_value() == (exactInRange && qtx::InFrequencyRange(parsed->value)));
  if (!pair) return 0;

  FUZZ_CHECK(parsed->value >= 0.9 && parsed->value < 1600000001.0);
  FUZZ_CHECK(pair->integer >= 0 && static_cast<uint64_t>(pair->integer) == split->whole);
  const std::optional<uint64_t> word = FractionWord(split->fraction);
  if (word) FUZZ_CHECK(pair->fraction == static_cast<uint32_t>(*word));

  // The pair against the double: within half a 2^-32 step plus half the double's own step; a
  // fraction that rounded up to 2^32 reads as 0 in the same integer word.
  long double fromPair = static_cast<long double>(pair->integer) +
                         static_cast<long double>(pair->fraction) / 4294967296.0L;
  if (pair->fraction == 0 && parsed->value - pair->integer > 0.5) fromPair += 1.0L;
  const double value = parsed->value;
  const long double tolerance = std::ldexp(1.0L, -33) +
                                (std::nextafter(value, INFINITY) - value) / 2.0L +
                                std::ldexp(1.0L, -60);
  FUZZ_CHECK(std::fabs(fromPair - static_cast<long double>(value)) <= tolerance);
  return 0;
}
