import html from "../public/splash.html?raw";

// The start-up page is a static file; each test loads its markup into the test document and
// runs its one inline script.
const page = new DOMParser().parseFromString(html, "text/html");

type Bridge = { invoke: (name: string, args: unknown) => Promise<unknown> };
type SplashWindow = Window & {
  __vorloFailed?: (title: string, lead: string, detail?: string) => void;
  __VORLO_BRIDGE__?: Bridge;
};
const win = window as SplashWindow;

function load(bridge?: Bridge) {
  delete win.__vorloFailed;
  delete win.__VORLO_BRIDGE__;
  if (bridge) win.__VORLO_BRIDGE__ = bridge;
  document.body.className = "";
  const body = document.importNode(page.body, true);
  const source = body.querySelector("script")!;
  source.remove();
  document.body.replaceChildren(...Array.from(body.childNodes));
  // Run with the test's window as `window`: a script element would run in jsdom's own global.
  new Function("window", source.textContent!)(win);
}

const text = (id: string) => document.getElementById(id)!.textContent;
const failed = () => document.body.classList.contains("failed");
const retry = () => (document.getElementById("retry") as HTMLButtonElement).click();

describe("start-up page document", () => {
  it("is self-contained: one nonce-marked style, one inline script, no other resource", () => {
    const styles = page.querySelectorAll("style");
    expect(styles).toHaveLength(1);
    expect(styles[0].getAttribute("nonce")).toBe("__VORLO_STYLE_NONCE__");
    const scripts = page.querySelectorAll("script");
    expect(scripts).toHaveLength(1);
    expect(scripts[0].hasAttribute("src")).toBe(false);
    expect(scripts[0].hasAttribute("nonce")).toBe(false);
    expect(page.querySelectorAll("link, img, iframe, [src], [href]")).toHaveLength(0);
    expect(page.documentElement.lang).toBe("fr");
  });

  it("draws the mark as a hidden 42 x 36 inline image of two shapes", () => {
    const svg = page.querySelector("svg.logo")!;
    expect(svg.getAttribute("width")).toBe("42");
    expect(svg.getAttribute("height")).toBe("36");
    expect(svg.getAttribute("viewBox")).toBe("0 0 470 408");
    expect(svg.getAttribute("aria-hidden")).toBe("true");
    expect(svg.querySelectorAll("path")).toHaveLength(2);
  });
});

describe("start-up page behaviour", () => {
  it("starts in the starting state", () => {
    load();
    expect(failed()).toBe(false);
    expect(text("title")).toBe("Démarrage du moteur…");
    expect(text("lead")).toBe("Votre mémoire reste sur cet ordinateur.");
    expect(text("detail")).toBe("");
  });

  it("shows a failure's texts literally, never as markup", () => {
    load();
    win.__vorloFailed!("<b>titre</b>", "<img src=x onerror=alert(1)>", "<script>x()</script>");
    expect(failed()).toBe(true);
    expect(text("title")).toBe("<b>titre</b>");
    expect(text("lead")).toBe("<img src=x onerror=alert(1)>");
    expect(text("detail")).toBe("<script>x()</script>");
    expect(document.querySelector("#title b, #lead img, #detail script")).toBeNull();
  });

  it("leaves the detail empty when none is given, and a later call replaces the texts", () => {
    load();
    win.__vorloFailed!("a", "b", "c");
    win.__vorloFailed!("d", "e");
    expect([text("title"), text("lead"), text("detail")]).toEqual(["d", "e", ""]);
  });

  it("retry resets the texts, leaves the failure state and invokes retry_engine once", () => {
    const invoke = vi.fn(() => Promise.reject(new Error("refusé")));
    load({ invoke });
    win.__vorloFailed!("Moteur introuvable", "lead", "détail");
    retry();
    expect(failed()).toBe(false);
    expect(text("title")).toBe("Démarrage du moteur…");
    expect(text("lead")).toBe("Votre mémoire reste sur cet ordinateur.");
    expect(text("detail")).toBe("détail");
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith("retry_engine", {});
  });

  it("retry without the bridge only resets the texts", () => {
    load();
    win.__vorloFailed!("t", "l", "d");
    expect(() => retry()).not.toThrow();
    expect(failed()).toBe(false);
    expect(text("title")).toBe("Démarrage du moteur…");
  });
});
