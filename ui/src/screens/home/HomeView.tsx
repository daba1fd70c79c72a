import type { HomeViewProps } from "../../frame/viewProps";

/** Placeholder: the view's page column, until the screen itself lands. */
export function HomeView(_props: HomeViewProps) {
  return (
    <div className="app-scroll flex-1 min-h-0" data-screen="home">
      <div className="app-page" />
    </div>
  );
}
