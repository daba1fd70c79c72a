import { ErrorPage } from "./ErrorPage";

export function RouteError({ retry }: { retry: () => void }) {
  return (
    <ErrorPage
      title="Quelque chose s’est mal passé"
      lead="L’interface a rencontré une erreur. Vos souvenirs ne sont pas touchés : ils sont dans votre dossier Vorlo."
      action={
        <button type="button" className="err-button" onClick={retry}>
          Réessayer
        </button>
      }
    />
  );
}
