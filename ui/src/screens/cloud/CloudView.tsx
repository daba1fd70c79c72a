import type { CloudViewProps } from "../../frame/viewProps";

/** Placeholder: the view's page column, until the screen itself lands. */
export function CloudView(_props: CloudViewProps) {
  return (
    <div className="app-scroll flex-1 min-h-0" data-screen="cloud">
      <div className="app-page" />
    </div>
  );
}
