window.__classicRan = true;
