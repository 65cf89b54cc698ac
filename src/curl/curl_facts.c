/* Run once when the build is configured: prints what start-up needs to know
   of the libcurl the build links, so that a start need not open libcurl to
   ask. The lines are "init_waits <0|1>", "tls <name>" (empty when libcurl
   has no TLS back end) and "version <number>". */
#include <curl/curl.h>
#include <stdio.h>

int main(void) {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  int waits = 0;
  if (!info) return 1;
#ifdef CURL_VERSION_THREADSAFE
  /* A libcurl built with several TLS libraries picks one at start-up, and
     the TLS locking asks which: its set-up cannot wait either. */
  waits = (info->features & CURL_VERSION_THREADSAFE) != 0 && (info->features & CURL_VERSION_MULTI_SSL) == 0;
#endif
  printf("init_waits %d\ntls %s\nversion %u\n", waits, info->ssl_version ? info->ssl_version : "",
         info->version_num);
  return 0;
}
