// Runs in the dashboard inside dashboard_frame_probe, before the page's own scripts: opens the
// first memory in its drawer, then its delete confirmation, and in each asks the test (through
// window.__KEY_CONTROL__) to press Tab and Shift+Tab on the real keyboard; after each press it
// notes what has the focus, and reports the lists.
(() => {
  if (window.top !== window) return;
  const control = window.__KEY_CONTROL__;
  const bridge = () => window.__VORLO_BRIDGE__;
  const focused = () => {
    const el = document.activeElement;
    return !el || el === document.body ? "<body>" : (el.getAttribute("aria-label") ?? el.textContent).trim();
  };
  // One press of the keys by the test; resolves with what has the focus once Tab is released.
  const press = (keys) =>
    new Promise((done) => {
      const up = (event) => {
        if (event.code !== "Tab") return;
        document.removeEventListener("keyup", up, true);
        done(focused());
      };
      document.addEventListener("keyup", up, true);
      void fetch(control, { method: "POST", body: keys });
    });
  const presses = async (keys, n) => {
    const seen = [];
    for (let i = 0; i < n; i++) seen.push(await press(keys));
    return seen;
  };
  const button = (root, name) => [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === name);
  const run = async () => {
    (await appears(() => [...document.querySelectorAll("[data-nav]")].find((b) => b.textContent.trim() === "Memories"))).click();
    (await appears(() => document.querySelector(".mem-card"))).click();
    const drawer = await appears(() => document.querySelector("dialog.k-drawer[open]"));
    const inDrawer = [...(await presses("Tab", 4)), ...(await presses("shift+Tab", 4))];
    button(drawer, "Delete").click();
    await appears(() => document.querySelector('[role="alertdialog"][open]'));
    const inConfirm = [...(await presses("Tab", 3)), ...(await presses("shift+Tab", 3))];
    await bridge().invoke("report", { drawer: inDrawer, confirm: inConfirm });
  };
  const begin = () => run().catch((e) => bridge()?.invoke("report", { error: String(e) }));
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", begin);
  else begin();
})();
