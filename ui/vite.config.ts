import { resolve } from "node:path";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

// Static export to out-build: the page shell, the not-found page, and public/ (start-up page,
// icons) copied as they are. Hashed scripts, styles and fonts go to one static folder, each kind
// in a sub-folder of its own.
const assetFolder = (name: string) => (name.endsWith(".css") ? "css" : "media");

// The production build runs on Preact's compatibility layer, a fraction of React's size; the unit
// tests (vite under vitest) keep React, which Testing Library drives. "react" resolves to a small
// module over preact/compat that keeps two React 19 behaviours Preact 10 lacks: function
// components get `ref` as a prop (Preact passes it only through forwardRef), and an element with
// autoFocus takes the focus when it mounts (Preact leaves it to the browser, which autofocuses
// only once per page).
const reactOnPreactId = "\0react-on-preact";
const reactOnPreactSource = `
import { options } from "preact";
export * from "preact/compat";
export { default } from "preact/compat";
const focusOnMount = (element) => void element?.focus();
const focusRefs = new WeakMap();
function focusRef(ref) {
  if (!ref) return focusOnMount;
  let wrapped = focusRefs.get(ref);
  if (!wrapped) {
    wrapped = (element) => {
      element?.focus();
      return typeof ref === "function" ? ref(element) : void (ref.current = element);
    };
    focusRefs.set(ref, wrapped);
  }
  return wrapped;
}
const next = options.vnode;
options.vnode = (vnode) => {
  const type = vnode.type;
  if (typeof type === "function" && vnode.ref && !type.prototype?.render) {
    vnode.props.ref = vnode.ref;
    vnode.ref = null;
  } else if (typeof type === "string" && vnode.props.autoFocus) {
    vnode.ref = focusRef(vnode.ref);
  }
  next?.(vnode);
};
`;
const reactOnPreact: Plugin = {
  name: "react-on-preact",
  enforce: "pre",
  apply: (_, { command }) => command === "build" && !process.env.VITEST,
  config: () => ({
    resolve: {
      alias: [
        { find: /^react-dom$/, replacement: "preact/compat" },
        { find: /^react-dom\/client$/, replacement: "preact/compat/client" },
        { find: /^react\/jsx-runtime$/, replacement: "preact/jsx-runtime" },
      ],
    },
  }),
  resolveId: (id) => (id === "react" ? reactOnPreactId : null),
  load: (id) => (id === reactOnPreactId ? reactOnPreactSource : null),
};

export default defineConfig({
  plugins: [react(), tailwindcss(), reactOnPreact],
  base: "/",
  build: {
    outDir: "out-build",
    emptyOutDir: true,
    assetsDir: "static",
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: {
        index: resolve(import.meta.dirname, "index.html"),
        notFound: resolve(import.meta.dirname, "404.html"),
      },
      output: {
        entryFileNames: "static/chunks/[name]-[hash].js",
        chunkFileNames: "static/chunks/[name]-[hash].js",
        assetFileNames: (asset) => `static/${assetFolder(asset.names[0] ?? "")}/[name]-[hash][extname]`,
      },
    },
  },
  test: {
    environment: "jsdom",
    globals: true,
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test-setup.ts"],
    passWithNoTests: true,
  },
});
