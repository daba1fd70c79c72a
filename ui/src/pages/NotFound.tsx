import { ErrorPage } from "./ErrorPage";

export function NotFound() {
  return (
    <ErrorPage
      title="Page introuvable"
      lead="Cette vue n’existe pas dans l’application."
      action={
        <a className="err-button" href="/">
          Retour au tableau de bord
        </a>
      }
    />
  );
}
