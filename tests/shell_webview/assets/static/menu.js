// Tells the probe where to right-click: on plain text, and in a text field.
function centre(id) {
  const box = document.getElementById(id).getBoundingClientRect();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

window.addEventListener("load", () => {
  requestAnimationFrame(() =>
    window.__VORLO_BRIDGE__.invoke("targets", { plain: centre("plain"), field: centre("field") }),
  );
});
