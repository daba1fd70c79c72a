// A page that paints nothing of its own: what shows is the window's background. Tells the probe
// once a frame has been drawn.
window.addEventListener("load", () => {
  requestAnimationFrame(() =>
    requestAnimationFrame(() => window.__VORLO_BRIDGE__.invoke("painted", {})),
  );
});
