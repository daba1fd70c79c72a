import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Memory } from "../../api/requests";
import type { HomeViewProps, Project } from "../../frame/viewProps";
import { AppLangProvider } from "../../i18n/AppLang";
import { HomeView } from "./HomeView";
import { INSTRUCTIONS_OK_KEY } from "./instructionsStorage";

let recent: Memory[];
let listStatus: number;
const fetchMock = vi.fn(async (url: string) => {
  if (url.includes("/settings/save-mode")) return new Response('{"mode":"auto"}');
  return new Response(listStatus === 200 ? JSON.stringify({ memories: recent }) : "", { status: listStatus });
});

const SEVEN: Project[] = "abcdefg".split("").map((name) => ({ name, count: 3 }));

async function renderHome(props: Partial<HomeViewProps> = {}) {
  const all: HomeViewProps = {
    stats: {},
    projects: SEVEN,
    projectsReady: true,
    onNavigate: vi.fn(),
    onPickProject: vi.fn(),
    onChanged: vi.fn(),
    ...props,
  };
  render(<HomeView {...all} />);
  // The recent memories have loaded (or failed to): their placeholders are gone.
  await waitFor(() => expect(document.querySelector(".hm-recent .k-skeleton-card")).toBeNull());
  return all;
}

const figure = (label: string) => screen.getByText(label).nextElementSibling?.textContent;

beforeEach(() => {
  vi.stubGlobal("fetch", fetchMock);
  fetchMock.mockClear();
  window.__VORLO_API__ = "http://127.0.0.1:4100";
  window.__VORLO_TOKEN__ = "tok";
  recent = [{ id: "1", content: "Prefers tea", type: "preference", created_at: new Date().toISOString() }];
  listStatus = 200;
  localStorage.clear();
});

afterEach(() => {
  vi.unstubAllGlobals();
  delete window.__VORLO_API__;
  delete window.__VORLO_TOKEN__;
});

describe("HomeView", () => {
  it("shows seven neurons as a figure of 7 and six rows; a row picks the project and opens the graph", async () => {
    const props = await renderHome();
    expect(fetchMock.mock.calls[0][0]).toBe("http://127.0.0.1:4100/api/memory/list?limit=6&sort_by=date");
    expect(figure("Neurons")).toBe("7");
    expect(figure("Most active neuron")).toBe("a");
    expect(figure("Memories")).toBe("1");
    expect(figure("Last activity")).toBe("just now");
    const rows = screen.getByText("Your neurons").parentElement!.querySelectorAll("button");
    expect([...rows].map((r) => r.textContent)).toEqual(["a3", "b3", "c3", "d3", "e3", "f3"]);
    fireEvent.click(rows[1]);
    expect(props.onPickProject).toHaveBeenCalledWith("b");
    expect(props.onNavigate).toHaveBeenCalledWith("graph");
  });

  it("on a failed load shows the toast and the empty column", async () => {
    listStatus = 503;
    await renderHome({ stats: null, projectsReady: false });
    expect(await screen.findByRole("alert")).toHaveTextContent("Erreur 503");
    expect(screen.getByText("Nothing recent")).toBeInTheDocument();
    expect(figure("Memories")).toBe("0");
    expect(figure("Neurons")).toBe("—");
    expect(figure("Last activity")).toBe("—");
  });

  it("hides the instructions once done, and keeps them hidden on the next opening", async () => {
    await renderHome();
    const card = screen.getByText("Paste these instructions into your AI, just once.").parentElement!;
    expect(within(card).getByRole("link", { name: "Open Claude ↗" })).toHaveAttribute("rel", "noopener noreferrer");
    fireEvent.click(within(card).getByRole("button", { name: "Done" }));
    expect(screen.queryByText("Make your AI automatic")).toBeNull();
    expect(localStorage.getItem(INSTRUCTIONS_OK_KEY)).toBe("1");
    cleanup();
    await renderHome();
    expect(screen.getByText("Recently")).toBeInTheDocument();
    expect(screen.queryByText("Make your AI automatic")).toBeNull();
  });

  it.each([
    ["en", "https://vorlo.app/en/connect/#memoire-principale"],
    ["fr", "https://vorlo.app/fr/connect/#memoire-principale"],
  ])("opens the “why” page of the maker's site in the system browser (%s)", async (lang, url) => {
    localStorage.setItem("vorlo-ui-lang", lang);
    const open = vi.fn();
    window.__VORLO_OPEN__ = open;
    render(
      <AppLangProvider>
        <HomeView stats={{}} projects={SEVEN} projectsReady onNavigate={vi.fn()} onPickProject={vi.fn()} onChanged={vi.fn()} />
      </AppLangProvider>,
    );
    const why = await screen.findByRole("link", { name: lang === "fr" ? "Pourquoi ?" : "Why?" });
    expect(why).toHaveAttribute("href", url);
    expect(fireEvent.click(why)).toBe(false);
    expect(open).toHaveBeenCalledWith(url);
    delete window.__VORLO_OPEN__;
  });
});
