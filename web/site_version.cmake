# cmake -DSITE=DIR -DFILES="a;b;..." -DTEMPLATE=FILE -DOUTPUT=FILE -P site_version.cmake
# Writes the service worker: the site's version (a hash over FILES, relative
# to SITE) and the list of files it keeps.
set(hashes "")
set(list "'./'")
foreach(f ${FILES})
  file(SHA256 ${SITE}/${f} h)
  string(APPEND hashes "${f} ${h}\n")
  string(APPEND list ", '${f}'")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
set(SITE_FILES ${list})
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
