// Tells the probe the engine address and token the page holds when it has loaded, and when the
// shell announces the engine up.
const bridge = window.__VORLO_BRIDGE__;
const globals = () => ({ api: window.__VORLO_API__, token: window.__VORLO_TOKEN__ });

window.addEventListener("vorlo-engine", (event) => {
  bridge.invoke("engine-event", { state: event.detail.state, ...globals() });
});
window.addEventListener("load", () => bridge.invoke("loaded", globals()));
