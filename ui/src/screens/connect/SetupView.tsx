import type { SetupViewProps } from "../../frame/viewProps";

/** Placeholder: the view's page column, until the screen itself lands. */
export function SetupView(_props: SetupViewProps) {
  return (
    <div className="app-scroll flex-1 min-h-0" data-screen="setup">
      <div className="app-page" />
    </div>
  );
}
