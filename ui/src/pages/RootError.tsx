import { useEffect } from "react";

/** Shown when the layout itself fails: a page of its own, in French. */
export function RootError({ retry }: { retry: () => void }) {
  useEffect(() => {
    document.documentElement.lang = "fr";
  }, []);
  return (
    <div className="err-root">
      <div className="err-box">
        <h1>Vorlo n’a pas pu démarrer</h1>
        <p>
          Vos souvenirs ne sont pas touchés. Fermez puis rouvrez l’application ; si cela persiste, lancez{" "}
          <code>vorlo-core doctor</code> dans un terminal.
        </p>
        <button type="button" className="err-button" onClick={retry}>
          Réessayer
        </button>
      </div>
    </div>
  );
}
