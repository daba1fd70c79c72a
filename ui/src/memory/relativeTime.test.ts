import { afterAll, describe, expect, it } from "vitest";
import { relativeTime } from "./relativeTime";

// Node's own process, whose TZ sets the computer's time zone for the dates made after it.
declare const process: { env: Record<string, string | undefined> };

const NOW = new Date("2026-04-30T23:30:00Z");
const ago = (seconds: number) => new Date(NOW.getTime() - seconds * 1000).toISOString();
const DAY = 86_400;

const CASES: [string, string | null | undefined, string, string][] = [
  ["59 s", ago(59), "just now", "à l'instant"],
  ["60 s", ago(60), "1 min ago", "il y a 1 min"],
  ["3,599 s", ago(3_599), "59 min ago", "il y a 59 min"],
  ["3,600 s", ago(3_600), "1 h ago", "il y a 1 h"],
  ["86,399 s", ago(86_399), "23 h ago", "il y a 23 h"],
  ["one day", ago(DAY), "1 day ago", "il y a 1 jour"],
  ["two days", ago(2 * DAY), "2 days ago", "il y a 2 jours"],
  ["29 days 23 h", ago(30 * DAY - 3_600), "29 days ago", "il y a 29 jours"],
  ["30 days", ago(30 * DAY), "1 Apr 2026", "1 avr. 2026"],
  ["the future", ago(-3_600), "just now", "à l'instant"],
  ["an unreadable time", "hier", "", ""],
  ["no time", null, "", ""],
];

const originalZone = process.env.TZ;
afterAll(() => {
  process.env.TZ = originalZone;
});

// 30 days before NOW is 23:30 UTC on 31 March: already 1 April in Paris, still 31 March in both
// computer zones below.
describe.each(["UTC", "America/New_York"])("relativeTime on a computer in %s", (zone) => {
  it.each(CASES)("%s", (_, value, en, fr) => {
    process.env.TZ = zone;
    expect(relativeTime(value, NOW, "en")).toBe(en);
    expect(relativeTime(value, NOW, "fr")).toBe(fr);
  });
});

it("speaks French when no language is given", () => {
  expect(relativeTime(ago(120), NOW)).toBe("il y a 2 min");
});
