import type { SettingsViewProps } from "../../frame/viewProps";

/** Placeholder: the view's page column, until the screen itself lands. */
export function SettingsView(_props: SettingsViewProps) {
  return (
    <div className="app-scroll flex-1 min-h-0" data-screen="settings">
      <div className="app-page" />
    </div>
  );
}
