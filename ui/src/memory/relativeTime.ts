// Memory times: relative up to 30 days, then a short date in Paris time.

const MINUTE = 60;
const HOUR = 3_600;
const DAY = 86_400;
const RELATIVE_DAYS = 30;
const DATE_ZONE = "Europe/Paris";

const dateFormats = new Map<string, Intl.DateTimeFormat>();

function absoluteDate(date: Date, lang: string): string {
  const locale = lang === "fr" ? "fr-FR" : "en-GB";
  let format = dateFormats.get(locale);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, { day: "numeric", month: "short", year: "numeric", timeZone: DATE_ZONE });
    dateFormats.set(locale, format);
  }
  return format.format(date);
}

/** "il y a 3 h" / "3 h ago" and the like; "" for a missing or unreadable time. */
export function relativeTime(value: string | null | undefined, now: Date = new Date(), lang: string = "fr"): string {
  if (!value) return "";
  const time = Date.parse(value);
  if (Number.isNaN(time)) return "";
  const s = Math.max(0, (now.getTime() - time) / 1000);
  const fr = lang === "fr";
  if (s < MINUTE) return fr ? "à l'instant" : "just now";
  if (s < HOUR) {
    const m = Math.floor(s / MINUTE);
    return fr ? `il y a ${m} min` : `${m} min ago`;
  }
  if (s < DAY) {
    const h = Math.floor(s / HOUR);
    return fr ? `il y a ${h} h` : `${h} h ago`;
  }
  const d = Math.floor(s / DAY);
  if (d < RELATIVE_DAYS) {
    const plural = d > 1 ? "s" : "";
    return fr ? `il y a ${d} jour${plural}` : `${d} day${plural} ago`;
  }
  return absoluteDate(new Date(time), lang);
}
