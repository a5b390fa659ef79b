/*
 * Turns a DateTime into text by walking a Delphi-style mask once, left to right, with a writer
 * that decodes the value into parts up front and appends everything to one output string. Each run
 * of one letter, compared without case, picks a specifier. The specifiers c, ddddd, dddddd, t and
 * tt recurse into the regional short or long formats, so output from nested calls collects in the
 * same string. Each public function builds one writer per call, runs Write at nesting 0 and then
 * calls Take; an empty mask behaves as "c".
 */
#include "report/expr/format_datetime.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/text_case.h"
#include "report/expr/expr_value.h"

namespace report {
namespace {

// Write returns at once past this depth, so a regional format that contains "c" or "ddddd" ends
// with no further output instead of recursing without end.
constexpr int kMaxNesting = 3;  // "c" and "ddddd" expand to other masks

// Mask letters compare by the ASCII rule.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  return text.size() - at >= word.size() && platform::SameTextAsciiIgnoringCase(text.substr(at, word.size()), word);
}

// Pads to at least two digits: 7 gives "07", while 123 keeps all three.
std::string TwoDigits(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

class DateTimeWriter {
 public:
  DateTimeWriter(DateTime value, const platform::RegionalFormats& regional)
      : parts_(DecodeDateTime(value)), regional_(regional) {}

  // Scans the mask by runs of one letter compared without case, so "dD" is a run of two. Each case
  // sets run to the characters it consumed before i advances. twelve_hour and genitive are decided
  // for this mask only; nested regional masks decide their own.
  void Write(std::string_view mask, int nesting) {
    if (nesting > kMaxNesting) return;
    bool twelve_hour = HasAmPm(mask);
    const bool genitive = !regional_.genitive_month_names[0].empty() && HasDayNumber(mask);
    bool after_hour = false;
    size_t i = 0;
    while (i < mask.size()) {
      char c = mask[i];
      char lower = platform::AsciiLower(c);
      size_t run = 1;
      while (i + run < mask.size() && platform::AsciiLower(mask[i + run]) == lower) ++run;
      switch (lower) {
        case '\'':
        case '"': {
          // The closing quote must be the same character; an unclosed quote copies the rest of the
          // mask, and i then passes the end, which stops the loop.
          size_t end = mask.find(c, i + 1);
          if (end == std::string_view::npos) end = mask.size();
          out_.append(mask.substr(i + 1, end - i - 1));
          i = end + 1;
          continue;
        }
        case 'c':
          Write(regional_.short_date_format, nesting + 1);
          // At exact midnight, with every time part zero, only the date prints.
          if (TimeOfDay()) {
            out_ += ' ';
            Write(regional_.long_time_format, nesting + 1);
          }
          // Consumes one letter, so "cc" writes the whole thing twice.
          i += 1;
          continue;
        case 'd':
          if (run == 1) out_ += std::to_string(parts_.day);
          if (run == 2) out_ += TwoDigits(parts_.day);
          if (run == 3) out_ += regional_.short_day_names[parts_.day_of_week - 1];
          if (run == 4) out_ += regional_.long_day_names[parts_.day_of_week - 1];
          if (run == 5) Write(regional_.short_date_format, nesting + 1);
          if (run >= 6) Write(regional_.long_date_format, nesting + 1);
          // A run of seven d's consumes six as the long date, and the seventh starts a new run
          // that prints the day number.
          run = std::min<size_t>(run, 6);
          after_hour = false;
          break;
        case 'm':
          // after_hour is set only by h and cleared by d, m, y, n and s, while literals and
          // separators leave it alone. So in "hh:mm" the m run means minutes, and in "mm/dd" it
          // means the month.
          if (after_hour) {
            run = std::min<size_t>(run, 2);
            out_ += run == 1 ? std::to_string(parts_.minute) : TwoDigits(parts_.minute);
          } else {
            run = std::min<size_t>(run, 4);
            if (run == 1) out_ += std::to_string(parts_.month);
            if (run == 2) out_ += TwoDigits(parts_.month);
            if (run == 3) out_ += regional_.short_month_names[parts_.month - 1];
            if (run == 4) {
              // Genitive names apply only when the mask holds a day number and the regional
              // genitive table's first entry is non-empty.
              out_ += (genitive ? regional_.genitive_month_names : regional_.long_month_names)[parts_.month - 1];
            }
          }
          after_hour = false;
          break;
        case 'y': {
          run = std::min<size_t>(run, 4);
          if (run <= 2) {
            // Both y and yy print the last two digits, so 2024 gives "24"; three or more y's give
            // four digits.
            out_ += TwoDigits(parts_.year % 100);
          } else {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%04d", parts_.year);
            out_ += buffer;
          }
          after_hour = false;
          break;
        }
        case 'h': {
          run = std::min<size_t>(run, 2);
          int hour = parts_.hour;
          // When an am/pm marker appears anywhere outside quotes, hours fold to 1..12: 0 gives 12
          // and 13 gives 1, so 13:05 under "h:nn am/pm" writes "1:05 pm".
          if (twelve_hour) {
            hour %= 12;
            if (hour == 0) hour = 12;
          }
          out_ += run == 1 ? std::to_string(hour) : TwoDigits(hour);
          after_hour = true;
          i += run;
          continue;
        }
        case 'n':
          run = std::min<size_t>(run, 2);
          out_ += run == 1 ? std::to_string(parts_.minute) : TwoDigits(parts_.minute);
          after_hour = false;
          break;
        case 's':
          run = std::min<size_t>(run, 2);
          out_ += run == 1 ? std::to_string(parts_.second) : TwoDigits(parts_.second);
          after_hour = false;
          break;
        case 'z': {
          // Three or more z's consume three characters and pad to 3 digits, so 7 ms gives "007".
          // One or two z's consume a single z and print unpadded.
          run = run >= 3 ? 3 : 1;
          if (run == 1) {
            out_ += std::to_string(parts_.millisecond);
          } else {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%03d", parts_.millisecond);
            out_ += buffer;
          }
          break;
        }
        case 't':
          run = std::min<size_t>(run, 2);
          Write(run == 1 ? regional_.short_time_format : regional_.long_time_format, nesting + 1);
          break;
        case 'a':
          // run becomes the matched specifier's length; an 'a' that starts no specifier is copied
          // as a literal.
          run = WriteAmPm(mask, i);
          if (run == 0) {
            out_ += c;
            run = 1;
          }
          break;
        case '/':
          run = 1;
          out_ += regional_.date_separator;
          break;
        case ':':
          run = 1;
          out_ += regional_.time_separator;
          break;
        default:
          run = 1;
          out_ += c;
          break;
      }
      i += run;
    }
  }

  // Moves the text out, so call it once, after Write.
  std::string Take() { return std::move(out_); }

 private:
  // True for any time other than exact midnight, milliseconds included.
  bool TimeOfDay() const { return parts_.hour || parts_.minute || parts_.second || parts_.millisecond; }

  // Skips quoted text, so a literal "'am/pm'" does not switch hours to the 12-hour form.
  static bool HasAmPm(std::string_view mask) {
    char quote = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
      if (quote) {
        if (mask[i] == quote) quote = 0;
      } else if (mask[i] == '\'' || mask[i] == '"') {
        quote = mask[i];
      } else if (StartsWithNoCase(mask, i, "am/pm") || StartsWithNoCase(mask, i, "a/p") ||
                 StartsWithNoCase(mask, i, "ampm")) {
        return true;
      }
    }
    return false;
  }

  // A "d" or "dd" outside quotes: the month's name then follows a day
  // number, and languages that decline it take its genitive.
  static bool HasDayNumber(std::string_view mask) {
    char quote = 0;
    for (size_t i = 0; i < mask.size();) {
      if (quote) {
        if (mask[i++] == quote) quote = 0;
      } else if (mask[i] == '\'' || mask[i] == '"') {
        quote = mask[i++];
      } else {
        size_t run = 1;
        while (i + run < mask.size() && platform::AsciiLower(mask[i + run]) == platform::AsciiLower(mask[i])) ++run;
        if (platform::AsciiLower(mask[i]) == 'd' && run <= 2) return true;
        i += run;
      }
    }
    return false;
  }

  // Writes an am/pm specifier at `at`; returns its length, 0 when none.
  size_t WriteAmPm(std::string_view mask, size_t at) {
    bool pm = parts_.hour >= 12;
    if (StartsWithNoCase(mask, at, "am/pm")) {
      // Copies the mask's own letters and keeps their case: hour 15 under "AM/PM" takes "PM" from
      // three characters on, and hour 9 takes "AM".
      std::string_view word = mask.substr(pm ? at + 3 : at, 2);
      out_.append(word);
      return 5;
    }
    if (StartsWithNoCase(mask, at, "a/p")) {
      // Takes one letter the same way, so "a/p" gives "p" at hour 12 or later.
      out_ += mask[pm ? at + 2 : at];
      return 3;
    }
    if (StartsWithNoCase(mask, at, "ampm")) {
      // Only this form uses the regional am and pm strings.
      out_ += pm ? regional_.time_pm : regional_.time_am;
      return 4;
    }
    return 0;
  }

  DateParts parts_;
  // Held by reference, so the formats passed in must outlive the writer.
  const platform::RegionalFormats& regional_;
  std::string out_;
};

}  // namespace

std::string FormatDateTime(std::string_view mask, DateTime value,
                           const platform::RegionalFormats& regional) {
  DateTimeWriter writer(value, regional);
  // An empty mask formats as "c": the short date, plus the long time when the value is not
  // midnight.
  writer.Write(mask.empty() ? std::string_view("c") : mask, 0);
  return writer.Take();
}

std::string DateToStr(DateTime value, const platform::RegionalFormats& regional) {
  return FormatDateTime(regional.short_date_format, value, regional);
}

std::string TimeToStr(DateTime value, const platform::RegionalFormats& regional) {
  return FormatDateTime(regional.long_time_format, value, regional);
}

std::string DateTimeToStr(DateTime value, const platform::RegionalFormats& regional) {
  return FormatDateTime("c", value, regional);
}

}  // namespace report
