// Calls the shell's commands through the page bridge, one after another, and hands every outcome
// to the probe program with the "report" command (which ends the run).
const bridge = window.__VORLO_BRIDGE__;

async function outcome(name, args) {
  try {
    return { value: await bridge.invoke(name, args) };
  } catch (e) {
    return { error: e instanceof Error ? e.message : String(e) };
  }
}

// [case, command, arguments], run in this order.
const CALLS = [
  ["autostartBefore", "autostart_get", {}],
  ["autostartOn", "autostart_set", { enabled: true }],
  ["autostartAfter", "autostart_get", {}],
  ["autostartTextFlag", "autostart_set", { enabled: "true" }],
  ["saved", "save_download", { name: "  export.json  ", content: '{"note":"é"}\n' }],
  ["savedAgain", "save_download", { name: "export.json", content: "" }],
  ["escapingName", "save_download", { name: "../x.json", content: "x" }],
  ["nameMissing", "save_download", { content: "x" }],
  ["scriptAddress", "open_external", { url: "javascript:alert(1)" }],
  ["webAddress", "open_external", { url: "https://example.invalid/a b?x=1" }],
  ["urlMissing", "open_external", {}],
  ["bigIntUrl", "open_external", { url: 1n }],
  ["surrogateUnknown", "open_externals", { url: "https://example.invalid/\ud800" }],
  ["otherCase", "Open_external", { url: "https://example.invalid/case" }],
  ["retry", "retry_engine", {}],
];

async function run() {
  const report = {
    api: window.__VORLO_API__,
    token: window.__VORLO_TOKEN__,
    calls: {},
  };
  for (const [name, command, args] of CALLS) report.calls[name] = await outcome(command, args);
  // The init script's opener goes through the bridge to open_external; its reply is not seen.
  window.__VORLO_OPEN__("https://example.invalid/from-page");
  return report;
}

window.addEventListener("load", async () => {
  let report;
  try {
    report = await run();
  } catch (e) {
    report = { failure: String(e) };
  }
  bridge.invoke("report", report);
});
