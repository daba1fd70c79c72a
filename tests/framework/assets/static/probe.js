// Runs in every probe page once the document is parsed; gathers what the page can see and hands
// it to the probe program through the command bridge (the "report" command; what follows is the
// probe's scenario).
const bridge = window.__VORLO_BRIDGE__;

async function outcome(promise) {
  try {
    return { value: await promise };
  } catch (e) {
    return { error: e instanceof Error ? e.message : String(e) };
  }
}

async function servedNonce() {
  const response = await fetch("/splash.html");
  const body = await response.text();
  const match = body.match(/<style nonce="([^"]+)"/);
  return { nonce: match ? match[1] : null, csp: response.headers.get("Content-Security-Policy") };
}

// A link that asks for a new window reaches the external-link handler. The probe
// clicks it from the shell side, as a user gesture (a page's own click opens no window), and
// tells the page once the call has arrived.
async function openedThroughLink() {
  const link = document.createElement("a");
  link.id = "external";
  link.href = "https://example.invalid/docs?x=1";
  link.target = "_blank";
  document.body.append(link);
  const arrived = new Promise((resolve) =>
    window.addEventListener("vorlo-probe-opened", resolve, { once: true }),
  );
  await bridge.invoke("click", { id: link.id });
  await arrived;
  return bridge.invoke("opened", {});
}

async function gather() {
  const report = {
    page: location.pathname,
    inlineRan: window.__inlineRan === true,
    secondInlineRan: window.__secondInlineRan === true,
    tamperedRan: window.__tamperedRan !== undefined,
    classicRan: window.__classicRan === true,
    moduleRan: window.__moduleRan === true,
  };
  if (location.pathname === "/splash.html") {
    report.bodyColor = getComputedStyle(document.body).color;
    report.plainColor = getComputedStyle(document.getElementById("plain")).color;
    report.fetched = [await servedNonce(), await servedNonce()];
  }
  if (location.pathname === "/index.html") {
    report.stored = localStorage.getItem("vorlo-probe");
    localStorage.setItem("vorlo-probe", "kept");
    report.calls = {
      value: await outcome(bridge.invoke("echo", { value: { n: 1, s: "é" } })),
      rejection: await outcome(bridge.invoke("fail", {})),
      notFound: await outcome(bridge.invoke("Echo", { value: 1 })),
      missingKey: await outcome(bridge.invoke("needs_text", {})),
      wrongType: await outcome(bridge.invoke("needs_text", { text: 5 })),
      bytePayload: await outcome(bridge.invoke("needs_text", new Uint8Array([1, 2]))),
      pairedSurrogates: await outcome(bridge.invoke("echo", { value: "\ud83d\ude00" })),
      loneSurrogate: await outcome(bridge.invoke("echo", { value: { list: ["a\ud800b"] } })),
      loneLowSurrogate: await outcome(bridge.invoke("needs_text", { text: "\\\udc00" })),
      loneSurrogateUnknown: await outcome(bridge.invoke("no_such", { text: "\ud800" })),
      bigInt: await outcome(bridge.invoke("needs_text", { text: 1n })),
      opened: await openedThroughLink(),
      withoutSecret: await outcome(
        window.webkit.messageHandlers.vorlo.postMessage({ cmd: "echo", args: { value: 1 } }),
      ),
    };
  }
  return report;
}

window.addEventListener("load", async () => {
  let report;
  try {
    report = await gather();
  } catch (e) {
    report = { page: location.pathname, failure: String(e) };
  }
  bridge.invoke("report", report);
});
