import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppLangProvider, useAppLang } from "../../i18n/AppLang";
import { RecallCard } from "./RecallCard";

const RETRIEVAL = {
  level: "normal",
  order: ["light", "normal", "deep"],
  levels: {
    light: { label: "Léger", desc: "Peu de contexte", tokens: 800 },
    normal: { label: "Normal", desc: "Équilibré", tokens: 2000 },
    deep: { label: "Profond", desc: "Beaucoup de contexte", tokens: 6000 },
  },
  editable: true,
};

let answerPost: (reply: Response) => void;
const fetchMock = vi.fn((_url: string, init?: RequestInit) =>
  init?.method === "POST"
    ? new Promise<Response>((resolve) => (answerPost = resolve))
    : Promise.resolve(new Response(JSON.stringify(RETRIEVAL))),
);
const setToast = vi.fn();
const pressed = () => screen.getAllByRole("button", { pressed: true }).map((b) => b.querySelector(".set-level-name")?.textContent);

beforeEach(() => {
  vi.stubGlobal("fetch", fetchMock);
  fetchMock.mockClear();
  setToast.mockClear();
  window.__VORLO_API__ = "http://127.0.0.1:4100";
  window.__VORLO_TOKEN__ = "tok";
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  delete window.__VORLO_API__;
  delete window.__VORLO_TOKEN__;
});

/** Shows the card once its levels have loaded. */
async function showCard() {
  render(<RecallCard setToast={setToast} />);
  await screen.findByRole("button", { name: /Léger/ });
}

describe("RecallCard", () => {
  it("shows the chosen level at once, and puts the old one back with the engine's message when the change fails", async () => {
    await showCard();
    expect(pressed()).toEqual(["Normal"]);

    fireEvent.click(screen.getByRole("button", { name: /Profond/ }));
    expect(pressed()).toEqual(["Profond"]);
    const [url, init] = fetchMock.mock.calls[1];
    expect(url).toBe("http://127.0.0.1:4100/api/settings/retrieval");
    expect(JSON.parse(String(init?.body))).toEqual({ level: "deep" });

    await act(async () => answerPost(new Response('{"detail":"Niveau refusé"}', { status: 403 })));
    await waitFor(() => expect(setToast).toHaveBeenCalledWith("Niveau refusé"));
    expect(pressed()).toEqual(["Normal"]);
  });

  it("rolls back with its own text, without a full stop, when the engine cannot be reached", async () => {
    await showCard();
    fireEvent.click(screen.getByRole("button", { name: /Léger/ }));
    await act(async () => answerPost(Promise.reject(new TypeError("Failed to fetch")) as unknown as Response));
    await waitFor(() => expect(setToast).toHaveBeenCalledWith("The update failed"));
    expect(pressed()).toEqual(["Normal"]);
  });
});

describe("RecallCard's language", () => {
  /** The engine's level texts in the language the request asks for. */
  const reply = (url: string) => {
    const fr = new URL(url).searchParams.get("lang") === "fr";
    const light = fr ? { label: "Léger", desc: "Peu de contexte", tokens: 500 } : { label: "Light", desc: "Little context", tokens: 500 };
    return new Response(JSON.stringify({ level: "light", order: ["light"], levels: { light }, editable: true }));
  };
  let toFrench: () => void = () => {};
  function French() {
    const { setSetting } = useAppLang();
    toFrench = () => setSetting("fr");
    return null;
  }

  it("asks the engine for the levels in the language the dashboard shows, and again when it changes", async () => {
    fetchMock.mockImplementation(async (url: string) => reply(url));
    render(
      <AppLangProvider>
        <French />
        <RecallCard setToast={setToast} />
      </AppLangProvider>,
    );
    await screen.findByRole("button", { name: /Light/ });
    expect(fetchMock.mock.calls.map(([url]) => url)).toEqual(["http://127.0.0.1:4100/api/settings/retrieval?lang=en"]);
    act(() => toFrench());
    await screen.findByRole("button", { name: /Léger/ });
    expect(screen.getByText(/Peu de contexte/)).toHaveTextContent("Léger — Peu de contexte (≈ 500 tokens / recherche)");
    expect(fetchMock.mock.calls.at(-1)?.[0]).toBe("http://127.0.0.1:4100/api/settings/retrieval?lang=fr");
  });
});
