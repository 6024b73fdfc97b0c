import { Button } from '../../components/controls';
import { formatBytes } from '../../i18n';
import { showToast } from '../../store/port';
import { SettingsGroup, SettingsRow } from '../frame/layout';
import { useTexts } from '../port';
import type { CacheStats, DataCalls } from './dataCalls';

/** The attachment cache: its size, its folder, and emptying it. */
export function CacheGroup({
  calls,
  desktop,
  stats,
  refreshStats,
}: {
  calls: DataCalls;
  desktop: boolean;
  stats: CacheStats | null;
  refreshStats(): Promise<void>;
}) {
  const { t } = useTexts();
  const reveal = async () => {
    const folder = await calls.cacheDir();
    if (!folder || !(await calls.openFolder(folder))) showToast({ tone: 'error', title: t('settings.revealFailed'), description: folder || '—' });
  };
  const clear = async () => {
    await calls.cacheClear();
    await refreshStats();
    showToast({ tone: 'success', title: t('settings.cacheCleared') });
  };
  return (
    <SettingsGroup label={t('settings.cache')}>
      <SettingsRow label={t('settings.cache')} hint={t(desktop ? 'settings.cacheHint' : 'settings.desktopOnly')}>
        <span className="data-stats" data-cache-stats>
          {stats ? `${stats.files} · ${formatBytes(stats.bytes)}` : '—'}
        </span>
        <Button variant="ghost" disabled={!desktop} onClick={() => void reveal()}>
          {t('settings.reveal')}
        </Button>
        <Button variant="ghost" data-cache-clear disabled={!desktop} onClick={() => void clear()}>
          {t('settings.clearCache')}
        </Button>
      </SettingsRow>
    </SettingsGroup>
  );
}
