// Given to every page script run in the probe, before it: resolves with the first non-null value
// of find(), checked again on every change of the page.
function appears(find) {
  return new Promise((done) => {
    const found = find();
    if (found) return done(found);
    const watch = new MutationObserver(() => {
      const now = find();
      if (now) watch.disconnect(), done(now);
    });
    watch.observe(document, { childList: true, subtree: true, characterData: true, attributes: true });
  });
}
