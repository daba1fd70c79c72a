import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppLangProvider } from "../../i18n/AppLang";
import { AutostartCard } from "./AutostartCard";
import { LanguageCard } from "./LanguageCard";
import { NightShiftCard } from "./NightShiftCard";
import { RecallCard } from "./RecallCard";
import { SaveModeCard } from "./SaveModeCard";
import { UpkeepCard } from "./UpkeepCard";

const REPLIES: Record<string, unknown> = {
  "/settings/retrieval": { level: "a", order: ["a", "b", "c"], levels: {}, editable: true },
  "/settings/save-mode": { mode: "auto" },
  "/settings/memory-upkeep": { enabled: false },
  "/settings/night-shift": { apply_destructive: false },
};

/** POSTs wait until the test answers them, in order; GETs answer at once. */
let posts: { path: string; body: unknown; answer: (ok: boolean) => void }[];
const fetchMock = vi.fn((url: string, init?: RequestInit) => {
  const path = new URL(url).pathname.replace(/^\/api/, "");
  if (init?.method !== "POST") return Promise.resolve(new Response(JSON.stringify(REPLIES[path] ?? {})));
  return new Promise<Response>((resolve) =>
    posts.push({
      path,
      body: JSON.parse(String(init.body)),
      answer: (ok) => resolve(new Response(ok ? "{}" : '{"detail":"refusé"}', { status: ok ? 200 : 400 })),
    }),
  );
});

/** Shell commands wait the same way. */
let commands: { args: unknown; answer: (ok: boolean) => void }[];
const invoke = vi.fn((name: string, args?: { enabled: boolean }) =>
  name === "autostart_get"
    ? Promise.resolve(false)
    : new Promise((resolve, reject) => commands.push({ args, answer: (ok) => (ok ? resolve(args?.enabled) : reject(new Error("no"))) })),
);

const setToast = vi.fn();

beforeEach(() => {
  vi.stubGlobal("fetch", fetchMock);
  posts = [];
  commands = [];
  setToast.mockClear();
  localStorage.clear();
  window.__VORLO_API__ = "http://127.0.0.1:4100";
  window.__VORLO_TOKEN__ = "tok";
  window.__VORLO_BRIDGE__ = { invoke } as unknown as typeof window.__VORLO_BRIDGE__;
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  delete window.__VORLO_API__;
  delete window.__VORLO_TOKEN__;
  delete window.__VORLO_BRIDGE__;
});

/** Shows a card and waits until `ready` finds its control usable. */
async function show(card: ReactElement, ready: () => HTMLElement) {
  render(<AppLangProvider>{card}</AppLangProvider>);
  await waitFor(() => expect(ready()).toBeEnabled());
}

/** Answers the n-th request, then waits until `settled` holds. */
async function answer(request: { answer: (ok: boolean) => void }, ok: boolean, settled: () => void) {
  await act(async () => request.answer(ok));
  await waitFor(settled);
}

const radio = (name: string) => screen.getByRole("radio", { name });
const box = (name: RegExp) => screen.getByRole("checkbox", { name });

/** Each card: its controls for a first and a second change, and the bodies both saves send. */
const CARDS: { name: string; card: ReactElement; first: () => HTMLElement; second: () => HTMLElement; bodies: unknown[] }[] = [
  { name: "language", card: <LanguageCard setToast={setToast} />, first: () => radio("Français"), second: () => radio("English"), bodies: [{ lang: "fr" }, { lang: "en" }] },
  {
    name: "save mode",
    card: <SaveModeCard setToast={setToast} />,
    first: () => radio("Ask me before saving"),
    second: () => radio("Save without asking (default, recommended)"),
    bodies: [{ mode: "ask" }, { mode: "auto" }],
  },
  {
    name: "recall",
    card: <RecallCard setToast={setToast} />,
    first: () => screen.getByRole("button", { name: "b" }),
    second: () => screen.getByRole("button", { name: "c" }),
    bodies: [{ level: "b" }, { level: "c" }],
  },
  {
    name: "upkeep",
    card: <UpkeepCard setToast={setToast} />,
    first: () => box(/automatic upkeep/),
    second: () => box(/automatic upkeep/),
    bodies: [{ enabled: true }, { enabled: false }],
  },
  {
    name: "night shift",
    card: <NightShiftCard setToast={setToast} />,
    first: () => screen.getByRole("button", { name: "Activate destructive mode" }),
    second: () => screen.getByRole("button", { name: "…" }),
    bodies: [{ apply_destructive: true }, { apply_destructive: false }],
  },
];

describe("a change during a save", () => {
  it.each(CARDS)("$name: the control stays usable and the second change is saved after the first", async ({ card, first, second, bodies }) => {
    await show(card, first);
    const control = first();
    fireEvent.click(control);
    expect(control).toBeEnabled();
    fireEvent.click(second());
    expect(posts.map((p) => p.body)).toEqual([bodies[0]]);
    await answer(posts[0], true, () => expect(posts.map((p) => p.body)).toEqual(bodies));
    await answer(posts[1], true, () => expect(control).toBeEnabled());
    expect(posts).toHaveLength(2);
  });

  it("only the latest of several waiting changes is saved", async () => {
    await show(<LanguageCard setToast={setToast} />, () => radio("Français"));
    fireEvent.click(radio("Français"));
    fireEvent.click(radio("English"));
    fireEvent.click(radio("Automatic (browser language)"));
    fireEvent.click(radio("English"));
    await answer(posts[0], true, () => expect(posts.map((p) => p.body)).toEqual([{ lang: "fr" }, { lang: "en" }]));
    await answer(posts[1], true, () => expect(localStorage.getItem("vorlo-ui-lang")).toBe("en"));
    expect(radio("English")).toBeChecked();
    expect(posts).toHaveLength(2);
  });

  it("a failed save is not rolled back over the change that waits for it", async () => {
    await show(<SaveModeCard setToast={setToast} />, () => radio("Ask me before saving"));
    fireEvent.click(radio("Ask me before saving"));
    fireEvent.click(radio("Save without asking (default, recommended)"));
    fireEvent.click(radio("Ask me before saving"));
    await answer(posts[0], false, () => expect(posts).toHaveLength(2));
    expect(setToast).toHaveBeenCalledWith("refusé");
    expect(radio("Ask me before saving")).toBeChecked();
    await answer(posts[1], false, () => expect(radio("Save without asking (default, recommended)")).toBeChecked());
  });

  it("start at login asks the shell once more with the latest choice", async () => {
    await show(<AutostartCard setToast={setToast} />, () => box(/Start automatically/));
    fireEvent.click(box(/Start automatically/));
    expect(box(/Start automatically/)).toBeEnabled();
    fireEvent.click(box(/Start automatically/));
    await answer(commands[0], true, () => expect(commands.map((c) => c.args)).toEqual([{ enabled: true }, { enabled: false }]));
    await answer(commands[1], true, () => expect(box(/Start automatically/)).not.toBeChecked());
  });
});

describe("SaveModeCard", () => {
  it("says that the setting could not be read instead of showing a value, and reads it again on retry", async () => {
    REPLIES["/settings/save-mode"] = "unreadable";
    await show(<SaveModeCard setToast={setToast} />, () => screen.getByRole("button", { name: "Retry" }));
    expect(screen.getByRole("alert")).toHaveTextContent("This setting could not be read.");
    expect(screen.queryAllByRole("radio")).toEqual([]);
    REPLIES["/settings/save-mode"] = { mode: "ask" };
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await waitFor(() => expect(radio("Ask me before saving")).toBeChecked());
  });
});
