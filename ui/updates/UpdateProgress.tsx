import { formatDownloadSize, progressPercent } from './versions';
import { useUpdates } from './updateStore';

/** "42% · 1.5 MB / 3.6 MB", or only the bytes while the total is unknown. */
export function progressLine(downloaded: number, total: number | null): string {
  const percent = progressPercent(downloaded, total);
  if (percent === null) return formatDownloadSize(downloaded);
  return `${percent}% · ${formatDownloadSize(downloaded)}${total !== null ? ` / ${formatDownloadSize(total)}` : ''}`;
}

export function UpdateProgress() {
  const downloaded = useUpdates((s) => s.downloaded);
  const total = useUpdates((s) => s.total);
  const percent = progressPercent(downloaded, total);
  return (
    <div className="update-progress" data-update-progress>
      <div className="update-progress__bar" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent ?? undefined}>
        <span style={{ width: `${percent ?? 0}%` }} />
      </div>
      <span className="update-progress__line">{progressLine(downloaded, total)}</span>
    </div>
  );
}
