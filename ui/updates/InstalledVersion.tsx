// The version the shell reports, as the about group shows it.
import { useUpdates } from './updateStore';

export function InstalledVersion() {
  const currentVersion = useUpdates((s) => s.currentVersion);
  return <span data-installed-version>v{currentVersion}</span>;
}
