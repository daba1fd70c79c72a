import { resolve } from "node:path";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// Static export to out-build: the page shell, the not-found page, and public/ (start-up page,
// icons) copied as they are. Hashed scripts, styles and fonts go to one static folder, each kind
// in a sub-folder of its own.
const assetFolder = (name: string) => (name.endsWith(".css") ? "css" : "media");
export default defineConfig({
  plugins: [react(), tailwindcss()],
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
